// The photo-source pictures: the source screen's buttons and tips, the detection
// card and spinner frames, the camera overlay and controls, the library picker's
// button, the face chooser's frames and the tablet instruction card; 1x and @2x.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <map>

namespace SourcePictures {

std::map<QString, std::function<QImage()>> all();

}  // namespace SourcePictures
