// The ageing effect's pictures. The wrinkle pictures are white but for soft creases
// and shades in a warm brown; the effect recolours each to the skin and multiplies it
// onto the face, placed from the eyes and the mouth (see WrinkleField for the face
// units the features are laid out in). They are drawn for skin of brightness 190.
//
// "cloud.png" is the image mask that shapes the hair masks: black where hair may be
// whitened (a puffy dome over the head of the working photo), white elsewhere. The
// masks are drawn in a top-down frame where an image mask lands upside down, so the
// picture holds the dome upside down.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <map>

namespace AgeingPictures {

// "cloud.png", "texture_1_dark.png", "texture_fat.png", "left_eye_1_dark.png",
// "right_eye_1_dark.png", "forehead_1_dark.png", "brow_furrow_1_dark.png",
// "left_cheek_1_dark.png", "right_cheek_1_dark.png", "mouth_1_dark.png".
std::map<QString, std::function<QImage()>> all();

}  // namespace AgeingPictures
