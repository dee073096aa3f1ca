// The ugliness effect's pictures, multiplied onto the face: white where they leave the
// skin alone, every mark fading to exactly white before the borders. Each is laid out
// around the point and width the effect places it at (in eye distances e across and
// eye-mouth distances m down):
// - "ZV_cerne_d.png", "ZV_cerne_g.png": 0.6 e wide, centred 0.07 e towards the nose
//   and 0.15 m below the right-side and left-side eye: the dark, puffy circle under it.
// - "ZV_bouton_1.png" (and the greyer "ZV_bouton_1_desat.png" for low-contrast faces):
//   one red pimple with a pale head; "ZV_bouton_3.png": a cluster of them.
// - "ZV_chin.png": 1.2 e wide, centred by the left-side mouth corner: the fold from the
//   nose to the corner, the sagging line below it and a hairy mole, clear of the lips.
// - "ZV_front.png": 2.5 e wide, centred 0.55 m above the eyes and 0.2 e to the left:
//   forehead wrinkles and the frown lines between the brows.
// - "ZV_left.png", "ZV_right.png": 1.0 e wide on the cheeks: blotchy redness, pores,
//   scars and small veins.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <map>

namespace UglinessPictures {

std::map<QString, std::function<QImage()>> all();

}  // namespace UglinessPictures
