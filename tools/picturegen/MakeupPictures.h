// The glamour effect's make-up pictures, drawn centred on a point of the face at the
// size of a face whose eyes are 184 pixels apart and 226 above the mouth (the effect
// scales them to the user's face). Transparent but for the make-up itself:
// - "makeup_eye.png": 180 x 130, centred on the picture's left-side eye (its outer
//   corner towards the picture's left): smoky shadow on the upper lid, darkest along
//   the lashes, and a soft liner ending in a small wing; mirrored for the other eye.
//   Multiplied onto the skin.
// - "makeup_mouth.png": 180 x 80, centred on the mouth: rose lipstick on both lips,
//   lighter along the line between them. Blended as soft light.
// - "cheeks.png": 190 x 130, centred below and outside the picture's right-side eye:
//   a pink blush rising towards the temple. Laid on at a fifth of its strength.
// - "makeup_mouche.png": 20 x 20: a small, dark beauty mark.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <map>

namespace MakeupPictures {

std::map<QString, std::function<QImage()>> all();

}  // namespace MakeupPictures
