// The result screen's pictures: the curtain, its spinning burger frames, the shake
// hint and the bar buttons, each at 1x and @2x, with "-ipad" variants where the
// tablet needs its own size.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <map>

namespace ResultPictures {

std::map<QString, std::function<QImage()>> all();

}  // namespace ResultPictures
