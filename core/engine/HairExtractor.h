// Finds the hair around the top of a face, for the ageing effect's white hair. From
// the two eye markers it casts 24 rays over the head, samples an auto-contrasted
// half-size copy of the picture along each, marks the samples that are hair (darker
// than the nearby skin, then of a steady colour), smooths the marks between
// neighbouring rays (a ray with hair between two without loses it) and joins the hair's
// inner and outer edges into a ring polygon.
// Only warm colours count as hair, so a dark hat or uniform over or beside the head
// is left alone (and nothing beyond it along a ray); only textured ones (strands), so
// a smooth backdrop around a bald head or beyond the hair is not; and never the skin's
// own colour, so an ear or a temple beside the glasses does not carry a run of hair on.
// The hair mask is that polygon; the effect mask pushes its outer edge out to twice
// the eye distance. Both are rendered at 0.5 / screen scale of the picture, clipped by
// the bundle picture "cloud.png", white where they hold.
//
// One extractor serves one run: set the inputs, getHairZone(), getEffectMaskImage().
// Eye markers are picture pixels with the origin at the top left, y down. Nothing is
// reported: a picture without hair gives a transparent hair mask and no effect mask.
#pragma once

#include <vector>

#include "core/engine/RGBColor.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

class HairExtractor {
 public:
  static constexpr int kRayCount = 24;
  static constexpr int kSamplesPerRay = 16;
  static constexpr int kSkinPointCount = 10;

  // A sampled colour: components in 0 ... 1 (red, green, blue, alpha).
  using Color = std::vector<double>;

  struct Ray {
    PointF startPoint;
    PointF endPoint;
    std::vector<PointF> points;  // kSamplesPerRay, from startPoint to endPoint
    std::vector<Color> colors;   // one per point
    // The same windows in the picture as it is, before the contrast stretch; when
    // present, only hair-hued samples (hairHued) can be hair.
    std::vector<Color> plainColors;
    // How much the lightness swings from strand to strand around each point
    // (HairLikeness::oscillation), in units of the picture's grain; when present, hair
    // starts only where it swings like hair and ends where the picture turns smooth.
    std::vector<double> swings;
    std::vector<bool> isHair;    // one per point once classified
  };

  // Inputs.
  const Image& baseImage() const { return baseImage_; }
  void setBaseImage(const Image& image) { baseImage_ = image; }
  PointF leftEyePos() const { return leftEyePos_; }
  void setLeftEyePos(PointF p) { leftEyePos_ = p; }
  PointF rightEyePos() const { return rightEyePos_; }
  void setRightEyePos(PointF p) { rightEyePos_ = p; }
  // Hair covers the forehead: the skin reference is then taken below the eyes.
  bool foreheadHair() const { return foreheadHair_; }
  void setForeheadHair(bool v) { foreheadHair_ = v; }

  // Runs the whole detection, replacing any earlier rays and polygon, and returns
  // getHairMaskImage().
  Image getHairZone();
  // The mask of the current polygon (transparent when it is empty; null when the
  // reduced size holds no pixel).
  Image getHairMaskImage() const;
  // Pushes the polygon outwards (it stays changed) and returns its mask; null when
  // the polygon is empty.
  Image getEffectMaskImage();
  // Rewrites the hair marks of a ray whose hair starts far from where both of its
  // agreeing neighbours start.
  void smoothHairZone() { smoothHairZone(rays_); }

  static RGBColor getRGBFromColor(const Color& color);
  // Whether a colour of the picture as it is can be hair: hair of every shade, from
  // black to blond, is warm (more red than blue), where a black hat or a navy or
  // grey uniform is neutral or cool. Grey and white hair are lighter than the skin
  // and never taken for hair anyway.
  static bool hairColoured(RGBColor plain);
  // Hair-coloured, and with the channels in hair's order (red over green over blue,
  // within JPEG noise): what a ray takes for hair.
  static bool hairHued(RGBColor plain);
  // Array index of the ray at fan position i: walking positions 0 ... 23 goes from the
  // left side of the face over the head to the right side.
  static int convertRayIndex(int i) { return i < 12 ? i : 35 - i; }

  // --- The steps of getHairZone, as pure computations ----------------------------
  // The 24 rays' geometry (no colours, no marks).
  static std::vector<Ray> castRays(PointF leftEye, PointF rightEye);
  // The 10 points of the skin reference line.
  static std::vector<PointF> skinLine(PointF leftEye, PointF rightEye, bool foreheadHair);
  // The forehead rectangle whose brightness range is stretched before sampling.
  static RectF autoContrastRect(PointF leftEye, PointF rightEye);
  // The hair marks of one sampled ray in a picture of pictureSize. With the ray's plain
  // colours, only hair-coloured samples count and a lone hair sample is dropped; with
  // its swings, only textured ones; with the skin line's plain colours, a sample of the
  // skin's colour is never hair.
  // With the backdrop's plain colours, a sample of one of them ends the ray unless it
  // swings at least kBackdropStrandsSwing times the grain.
  static std::vector<bool> classify(const Ray& ray, const std::vector<PointF>& skinPoints,
                                    const std::vector<RGBColor>& skinColors, SizeF pictureSize,
                                    const std::vector<RGBColor>& plainSkinColors = {},
                                    const std::vector<RGBColor>& backdropColors = {});
  // Where the backdrop's colour is sampled: along the picture's top and down its sides
  // to the eyes, at least 1.5 eye distances from both eyes (never on the face). Only
  // smooth samples (less than kBackdropSwing times the grain) of no skin's colour count.
  static std::vector<PointF> backdropPoints(PointF leftEye, PointF rightEye, SizeF pictureSize);
  static constexpr double kBackdropSwing = 1.5;
  static constexpr size_t kBackdropShare = 5;
  static constexpr double kBackdropStrandsSwing = 3.0;
  // Whether a plain colour is one of the backdrop's, within its grain.
  static bool backdropColoured(RGBColor plain, const std::vector<RGBColor>& backdrop, int slackTimes = 1);
  // A sample starts hair when the lightness swings around it at least this many times
  // the picture's grain (a backdrop's or a skull's swing is the grain), and hair goes
  // on while it swings at least kHairGoesOnSwing times; the grain counts as at least
  // kGrainFloor.
  static constexpr double kHairStartsSwing = 2.0, kHairGoesOnSwing = 1.5, kGrainFloor = 2.4;
  static void smoothHairZone(std::vector<Ray>& rays);
  // Hair covers the head over several rays: a ray with hair between two without (a
  // glasses arm, a hat's edge, a wrinkle the contrast stretch darkened) loses it.
  static void dropLoneRays(std::vector<Ray>& rays);
  // The inner edge of the hair from the left side over the head, then the outer edge
  // back. Where kPinchedGap or more rays hold no hair between rays that do, the outline
  // runs through those rays' start points, both ways.
  static constexpr int kPinchedGap = 3;
  static std::vector<PointF> hairPolygon(const std::vector<Ray>& rays);
  // The polygon of the effect mask: ends carried towards the chin, outer edge at 2 d.
  static std::vector<PointF> pushedOut(std::vector<PointF> polygon, PointF leftEye, PointF rightEye);
  // A polygon (picture pixels) rendered as a mask for a picture of pictureSize.
  static Image maskImage(const std::vector<PointF>& polygon, SizeF pictureSize);
  // 0.5 / screen scale: the size of the sampling copy and of the masks.
  static float reducedScale();

  // State computed by getHairZone.
  PointF betweenEyes() const { return betweenEyes_; }
  float eyesDistance() const { return eyesDistance_; }
  RectF faceRectForAutoContrast() const { return faceRectForAutoContrast_; }
  const std::vector<Ray>& rays() const { return rays_; }
  const std::vector<PointF>& skinPoints() const { return skinPoints_; }
  const std::vector<Color>& skinColors() const { return skinColors_; }
  const std::vector<PointF>& hairZoneCoordinates() const { return hairZoneCoordinates_; }

 private:
  SizeF pictureSize() const;

  Image baseImage_;
  PointF leftEyePos_, rightEyePos_;
  bool foreheadHair_ = false;

  PointF betweenEyes_;
  float eyesDistance_ = 0.0f;
  RectF faceRectForAutoContrast_;
  std::vector<Ray> rays_;
  std::vector<PointF> skinPoints_;
  std::vector<Color> skinColors_;
  std::vector<PointF> hairZoneCoordinates_;
};
