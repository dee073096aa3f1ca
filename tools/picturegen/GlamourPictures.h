// The glamour effect's head pictures, all in one frame: 454 x 600 pixels with the
// face's left eye at (185.5, 212), its right eye at (271, 212), the mouth at
// (226.5, 315.5) and the chin at (226.5, 361.5) (from the top left). The effect lays
// each over the user's face by those points.
// - "hair.png": long, side-parted hair with a fringe swept across the forehead,
//   falling in soft waves past the shoulders, and the faint shade it throws on the
//   skin; "hair_fat.png" the same around the wider cheeks and jaw of the fattened face.
// - "face_sides.png", "face_sides_fat.png": skin in the colour (212, 166, 148) along
//   the hair's inner edge and over the upper forehead, fading out towards the middle
//   of the face and above the brows, so the user's own hair and ears do not show
//   between the new hair and the face.
// - "face_mask.png": the skin that is brightened, white and opaque, soft at its
//   borders, with the eyes, brows and mouth left out.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <map>

namespace GlamourPictures {

std::map<QString, std::function<QImage()>> all();

}  // namespace GlamourPictures
