// Whether a hat (or a scarf, a helmet) covers the top of a head: a row of the band
// above the brows is then mostly fabric, neither skin, nor hair-coloured, nor with
// hair's strands (a brim across the forehead). Black hair and a black cap share their
// colour: strands running down the head (a fringe, hair combed back) tell the hair.
// The baldness effect leaves such a head alone: a bald dome painted over a hat, its
// brim showing on either side, is no bald head. The ageing leaves the hair under a
// light cloth of one even colour as it is (evenClothCovers). Points are picture
// pixels, origin top left, y down.
#pragma once

#include <QImage>
#include <optional>
#include <vector>

#include "core/engine/RGBColor.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

class RawImage;

class HatDetector {
 public:
  // The band: across the head, 0.8 `span` wide (span: the ears' distance), from 0.1 to
  // 0.45 span above the brows (below the top of any hair), sampled in kUp rows of
  // kAcross small windows.
  // The skin is measured on the cheeks below the eyes, on the same reduced copy.
  // A covering is mostly fabric (fabricShare), or a cloth of the skin's own hue
  // (skinHuedClothCovers).
  static bool coversHead(const Image& picture, PointF eyeL, PointF eyeR, PointF eyebrowL, PointF eyebrowR, float span);
  // The largest share of fabric among the band's rows, 0 ... 1 (-1 when nothing can
  // be sampled).
  static float fabricShare(const Image& picture, PointF eyeL, PointF eyeR, PointF eyebrowL, PointF eyebrowR, float span);
  // Whether a window of the picture (upright, 32 bits a pixel, opaque) shows strands
  // running down the head: a fine texture whose lines cross `across` (the eye line's
  // direction), stronger than noise.
  static bool strands(const QImage& upright, RectF window, PointF across);
  // Whether a light cloth of one even colour covers the head (a beige or grey cap, a
  // scarf), whatever its hue, and however grainy its weave: a row of the band is one
  // lightness all across (the standard deviation of its windows' means at most
  // kEvenCloth levels), none of it darker than kClothLightFrom, not the skin (its mean
  // likeness to the cheeks under kClothSkinLike: a forehead lit flat is as even), and no
  // window of it shows strands. Mid and light hair, and a shaded skull, are never that
  // even across a head; dark hair can be, and coversHead tells it from a dark hat.
  static bool evenClothCovers(const Image& picture, PointF eyeL, PointF eyeR, PointF eyebrowL, PointF eyebrowR,
                              float span);
  // Whether an even cloth (as evenClothCovers) covers the head whose lightness is not
  // the skin's: under kClothDarkerThanSkin or over kClothLighterThanSkin times that of
  // the cheek lit most alike. A beige weave has the skin's hue, so fabricShare counts
  // none of it; a bald head lit flat is as even, but as light as the face below it.
  static bool skinHuedClothCovers(const Image& picture, PointF eyeL, PointF eyeR, PointF eyebrowL, PointF eyebrowR,
                                  float span);
  static constexpr int kAcross = 12, kUp = 6;
  static constexpr float kHatShare = 0.6f;
  static constexpr double kEvenCloth = 4.0, kClothLightFrom = 60.0, kClothSkinLike = 0.9;
  static constexpr double kClothDarkerThanSkin = 0.7, kClothLighterThanSkin = 1.45;

 private:
  // The band's windows, sampled on the reduced copy; those off the picture are left out.
  struct Window {
    int row;
    RectF rect;
    RGBColor colour;
  };
  struct Band {
    PointF across;
    float span = 0.0f;
    std::vector<Window> windows;
    RGBColor skinLeft, skinRight;  // the cheeks
  };
  static Band band(const RawImage& reduced, const Image& picture, PointF eyeL, PointF eyeR, PointF eyebrowL,
                   PointF eyebrowR, float span);
  // The tests on a sampled band; `whole` is the picture upright (see upright), made
  // when first needed and kept for the next test.
  static float fabricShareOf(const RawImage& reduced, const Band& band, const Image& picture, QImage& whole);
  static bool skinHuedCloth(const Band& band, const Image& picture, QImage& whole);
  // The first row of the band that is an even cloth (see evenClothCovers): its mean
  // colour, and in `skin` (when given) the cheek nearer it in lightness.
  static std::optional<RGBColor> evenClothRow(const Band& band, const Image& picture, QImage& whole, RGBColor* skin);
  // The larger likeness of a colour to either cheek.
  static double skinLike(const Band& band, RGBColor colour);
  // The picture upright at 32 bits a pixel, for strands.
  static QImage upright(const Image& picture);
};
