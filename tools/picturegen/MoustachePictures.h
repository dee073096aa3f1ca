// The moustache effect's pictures: "mustache1" (a bushy chevron with turned-up ends,
// the moustache filter's) and "mustache2" (a slimmer handlebar), each as a hair layer
// "<name>.png" and a highlight layer "<name>_light.png".
//
// The effect draws them at 1.75 eye distances wide and 200 / 350 of that high, the top
// edge centred 0.4 of the eye-mouth distance above the mouth (under the nose), so the
// mouth line lies about 0.4 of the height down. The hair layer is transparent around
// the moustache, its hair of mid-brown greys whose channel medians in each half are far
// from 0: the effect recolours it from those medians to the person's brow colour. The
// highlight layer holds light strands on transparency, laid on in screen mode.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <map>

namespace MoustachePictures {

std::map<QString, std::function<QImage()>> all();

}  // namespace MoustachePictures
