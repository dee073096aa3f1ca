// The pictures of the house-ad banner and of the special ad: the banner's arrows,
// close button, collection title and empty slot; the special ad's paper background,
// speech bubble (white, tinted in code), ribbons and close button.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <map>

namespace AdPictures {
std::map<QString, std::function<QImage()>> all();
}
