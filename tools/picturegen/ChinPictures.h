// The fold and shadow pictures that the fattening effect multiplies onto the
// lower face. Each is white but for soft shading in warm greys. The effect
// stretches each into a rectangle measured from the mouth-chin distance m and the
// eye distance e, so the shapes below are laid out across in units of e and down
// in units of m below the mouth, on the face as the mesh warp leaves it: the
// fattened jaw line runs about 1.7 m below the mouth in the middle and rises to
// about 0.9 m at 1.3 e to either side.
#pragma once

#include <QImage>

namespace ChinPictures {

// 1.2 e wide, from 0.4 m to 1.29 m below the mouth: the fold under the chin,
// the chin's rounded underside above it and the shade of the second chin below.
QImage doubleChin();
// 2.8 e wide, from 0.05 m to 1.98 m below the mouth, over the double chin: a
// second fold lower down and soft jowls beside the chin.
QImage tripleChin();
// 2.4 e wide, from 0.48 m to 1.93 m below the mouth (wider and lower for the
// triple chin), drawn at a quarter strength: the fattened jaw turning away from
// the light and its shade on the neck, darkest along the jaw line.
QImage chinShadow();

}  // namespace ChinPictures
