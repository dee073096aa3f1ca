// The live-video pictures: the message bubble's background, the record button's two
// lights, the guide overlays, the stabilize marker and the live screen's buttons;
// 1x and @2x.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <map>

namespace LivePictures {

std::map<QString, std::function<QImage()>> all();

}  // namespace LivePictures
