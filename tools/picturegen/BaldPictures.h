// The baldness effect's pictures: five bald scalps "bald_1.png" ... "bald_5.png", from
// dark to light skin, and "mask.png", which keeps the face itself out of the scalp.
//
// The effect stretches a scalp over the head: its width about 1.1 ear distances (e),
// centred between the ears, its bottom edge on the eye line and its height about
// 0.75 e. Each scalp is a lit dome, brighter on the right, on transparency; its left and
// right halves are painted so that their channel medians are the colours the effect
// recolours from (the table in DunmirTransformation), which makes the median skin of
// the scalp the person's own. The mask, as wide as the scalp and 0.8 of that high,
// reaches from 0.1 e below the eye line; white shows the scalp, and a soft black oval
// keeps the eyes, brows and lower forehead. The scalps fade out towards the eye line,
// so the temples below them stay the face's own.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <map>

namespace BaldPictures {

std::map<QString, std::function<QImage()>> all();

}  // namespace BaldPictures
