// The face blend's mask, "mask_kaplin.png": 640 x 960, opaque greys. Black where
// the pasted face shows, white where the other photo stays, a wide soft grey border
// between, so the two faces meet without a seam. Laid out for a face whose eyes lie at
// (229, 435) and (404, 435) and whose mouth lies at (316, 600) (from the top left): it
// covers the eyes and brows, the nose, the cheeks and the mouth, and stops short of
// the jaw line and the hairline, which stay the other person's.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <map>

namespace FaceBlendPictures {

std::map<QString, std::function<QImage()>> all();

}  // namespace FaceBlendPictures
