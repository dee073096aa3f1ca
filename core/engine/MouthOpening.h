// Where an open mouth shows its teeth and the dark behind them, column by column
// across the mouth: for each column, how far towards the eyes and towards the chin
// the opening reaches from the mouth marker. What is inside is what the lips around
// are not: as unsaturated as teeth, or dark (the mouth behind them); a run of it
// through the mouth marker, or close by, is the opening of that column.
// Points and distances are in the photo's pixels, origin top left, y down; "across"
// runs along the eye line from the left eye towards the right, "down" from the eye
// line towards the chin. A closed mouth has no opening anywhere.
#pragma once

#include <QImage>
#include <QPolygonF>
#include <vector>

#include "core/engine/RGBColor.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

class MouthOpening {
 public:
  struct Extent {
    float top = 0, bottom = 0;  // down from the mouth marker (negative: towards the eyes)
    bool open() const { return bottom > top; }
  };

  MouthOpening() = default;
  // `teeth` and `lips` are the open-mouth test's inner and outer samples. An outer
  // sample with the colour of teeth (a wide smile) is not taken for the lips: their
  // colour is then read above the opening. Read on a copy of the photo at `scale`.
  static MouthOpening measure(const Image& photo, float scale, PointF eyeL, PointF eyeR, PointF mouth, RGBColor teeth,
                              RGBColor lips);
  // The same opening from its columns: `extents[i]` at across = (i - (n - 1) / 2) * step,
  // measured from `mouth` along `across` and `down` (unit vectors).
  MouthOpening(std::vector<Extent> extents, float step, PointF mouth = {}, PointF across = {1, 0},
               PointF down = {0, 1})
      : extents_(std::move(extents)), step_(step), mouth_(mouth), across_(across), down_(down) {}

  bool isOpen() const;
  // At a distance across from the mouth marker, interpolated between the columns;
  // closed beyond them.
  Extent at(float across) const;
  // The opening's widest reach towards the eyes (the least top) and towards the chin
  // (the greatest bottom) over the columns from `from` to `to` across.
  Extent widestBetween(float from, float to) const;
  const std::vector<Extent>& extents() const { return extents_; }
  float step() const { return step_; }
  // The opening's outline in the photo's pixels: its top edge from the left corner to
  // the right one, then its bottom edge back. Empty when closed.
  QPolygonF outline() const;

  // A picture of both lips drawn for a closed mouth (the lips meeting along its row
  // `partingRow`, centred across on its middle column), parted by this opening: in
  // each column the part above the parting row moves up by the opening's top and the
  // part below it down by its bottom, leaving the opening clear. `pixelsPerPicture`
  // is the opening's pixels per picture pixel; the picture grows by the same margin
  // above and below, so its middle stays where it was.
  QImage partedPicture(const QImage& lips, float partingRow, float pixelsPerPicture) const;
  // How much a colour is the inside of this mouth (teeth or the dark behind them), 0 ... 1,
  // softly either side of the line between the teeth and the lips.
  float insideness(QRgb colour) const;
  // Takes from `layer` (premultiplied) what lies over the inside of the mouth in
  // `under`: both pictures of one size, cut at `at` from a picture onto which the photo
  // was drawn stretched by (toX, toY). Only the opening and a margin of a fifth of it
  // around are looked at.
  void clearInside(QImage& layer, const QImage& under, QPoint at, float toX, float toY) const;

 private:
  std::vector<Extent> extents_;
  float step_ = 1;
  PointF mouth_, across_{1, 0}, down_{0, 1};
  // The colour test of the inside: nearer the teeth than the lips, or at most this
  // bright (and, for lips read above the opening, duller than they are).
  RGBColor teeth_, lips_;
  float darkBrightness_ = 0;
  bool dullerThanLips_ = false;
};
