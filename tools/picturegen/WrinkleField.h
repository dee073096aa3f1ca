// Wrinkles laid out on a face and rendered into a picture that the ageing effect
// multiplies onto the face. Everything is given in face units: x across in eye
// distances from the point between the eyes (towards the image's right), y down in
// eye-to-mouth distances (the eyes at y = 0, the mouth at (0, 1)). A picture is then
// rendered for where the effect places it, so its features land on the face.
//
// Creases are soft grooves along smooth curves, tapering at both ends, their depth
// wavering along the way so that no two look drawn with a ruler; shades are broad,
// soft darkenings (hollows, folds). The picture is white where nothing lies.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <functional>
#include <vector>

class WrinkleField {
 public:
  struct Crease {
    std::vector<QPointF> points;  // control points the groove passes through, face units
    double width = 0.01;          // half-width of the groove (its Gaussian sigma), face units
    double depth = 0.3;           // darkness at the groove's deepest (0 white ... 1 the shade colour)
    // A soft shade along one side of the groove: the skin rolling into it.
    double shadow = 0.0;
    double shadowWidth = 0.0;
    int shadowSide = 0;  // +1 left of the direction of travel, -1 right of it, 0 none
  };
  using Shade = std::function<double(double x, double y)>;

  // How the effect draws the picture: `scale` eye distances wide, its anchor (from the
  // bottom-left corner, in picture sizes) on `origin` (face units).
  struct Placement {
    double scale;
    double anchorX, anchorY;
    QPointF origin;
  };

  void add(const Crease& crease) { creases_.push_back(crease); }
  void addShade(const Shade& shade) { shades_.push_back(shade); }

  // width x height pixels, opaque: white darkened towards `shade`. The darkness fades to
  // nothing within `border` pixels of the edges, so the picture's rectangle never shows.
  QImage render(int width, int height, const Placement& where, QColor shade, unsigned seed,
                int border = 8) const;

 private:
  std::vector<Crease> creases_;
  std::vector<Shade> shades_;
};
