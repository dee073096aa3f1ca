// The filters strip's and the infos screen's pictures: one face drawing per filter,
// the sibling products' icons, the lock mark, the strip's background, the sharing
// button and the infos screen's header, rows, buttons and copyrights panel; each at
// 1x and @2x, with "-ipad" variants where the tablet differs.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <map>

namespace FilterPictures {

std::map<QString, std::function<QImage()>> all();

}  // namespace FilterPictures
