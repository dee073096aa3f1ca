// The moustache effect: paints a moustache picture above the mouth, tinted to the
// person's brow hair (or to a colour of the "Colors" table) and turned with the eye
// line. It has no mesh pass. It runs as a primary, or as the fattening host's
// secondary for one filter, where the host gives it the picture name and colour.
//
// The picture pass builds its own face model from the session's markers and the
// photo size; infosMustache must name the picture ("name") before it runs. All
// geometry is in pixels of the working photo, origin bottom left, y up.
#pragma once

#include <QImage>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "core/engine/FaceAnalyzer.h"
#include "core/engine/KelvoTransformation.h"
#include "core/engine/RGBColor.h"
#include "platform/Geometry.h"

class FenwixTransformation : public KelvoTransformation {
 public:
  FenwixTransformation() = default;
  explicit FenwixTransformation(const Image& image) : KelvoTransformation(image) {}

  Image doImageTransformOnImage(const Image& image) override;

  // {"name": base name of the pictures "<name>.png" and "<name>_light.png"}.
  const QVariantMap& infosMustache() const { return infosMustache_; }
  void setInfosMustache(const QVariantMap& infos) { infosMustache_ = infos; }
  // One entry of the colour table ("name", "color", "intensity"); none: the automatic colour.
  const std::optional<QVariantMap>& infosColor() const { return infosColor_; }
  void setInfosColor(const std::optional<QVariantMap>& infos) { infosColor_ = infos; }
  // The two layers of the last run, at the drawn size.
  const QImage& computedMustacheDark() const { return computedMustacheDark_; }
  const QImage& computedMustacheLight() const { return computedMustacheLight_; }

  // The first entry of the "Colors" table whose "name" is `name`; none when there is
  // no such entry or the table cannot be read.
  static std::optional<QVariantMap> colorInfosForColorName(const QString& name);
  // "r, g, b": the first three parts' integer values; a missing part counts as 0.
  static RGBColor rgbStringToRgb(const QString& text);
  // Each value clamped to 0 ... 255.
  static RGBColor getRgbForRed(int red, int green, int blue);
  // The picture "<name>.png" recoloured along x from its own half medians (or from the
  // `median` colour string when one is given) to hueLeft ... hueRight, drawn at `size`.
  // Null when the picture is missing or the size has no pixel.
  static QImage getMustacheDarkOfSize(SizeF size, const QString& name, const QString& median, RGBColor hueLeft,
                                      RGBColor hueRight);
  // The picture "<name>_light.png" drawn with the opacity at `size`; null as above.
  static QImage getMustacheLightOfSize(SizeF size, const QString& name, float opacity);

  // --- The computations behind the pass, open for callers and tests --------------
  // The colours of one run from the three samples.
  struct Tint {
    RGBColor brow;       // the brow colour after darkening, saturation match and table colour
    RGBColor hueLeft;    // the tints of the picture's left and right ends
    RGBColor hueRight;
    int contrast = 0;    // how much darker than the skin the sampled brow is
    float opacity = 0;   // of the light layer
  };
  static Tint tintFor(RGBColor skinLeft, RGBColor skinRight, RGBColor brow, const std::optional<QVariantMap>& infosColor);

  // Builds the face model from the session's eyes, mouth and chin and the photo size.
  void analyzeFace();
  const FaceAnalyzer* face() const { return face_ ? &*face_ : nullptr; }
  // Where the samples are taken, in picture pixels with the origin at the top left.
  struct SampleRects {
    RectF skinLeft, skinRight, brow;
  };
  SampleRects sampleRects() const;
  // The moustache: origin moved to `anchor`, turned by `angle`, drawn into `rect`.
  struct Placement {
    PointF anchor;
    float angle = 0;
    RectF rect;
  };
  Placement placement() const;

 private:
  QVariantMap infosMustache_;
  std::optional<QVariantMap> infosColor_;
  QImage computedMustacheDark_;
  QImage computedMustacheLight_;
  std::optional<FaceAnalyzer> face_;
};
