// The home screen's pictures: the window's corner pictures, the photo frame, the
// logo, the buttons and the library grid's placeholder portraits (pairs of a face
// and its fattened self), at 1x and @2x, phone and tablet ("-ipad").
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <map>

namespace HomePictures {

std::map<QString, std::function<QImage()>> all();

}  // namespace HomePictures
