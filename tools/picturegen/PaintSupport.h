// What every picture source of the generator shares: the palette of the screens and
// the canvas that draws one picture in points at a given pixel scale.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <functional>
#include <map>

#include "core/screens/HousePalette.h"

namespace PaintSupport {

inline const QColor kCream = HousePalette::cream();
inline const QColor kCoral(0xE8, 0x73, 0x5A);
inline const QColor kBrown = HousePalette::brown();

// Draws on a w x h point canvas; the painter is already scaled to pixels.
using Draw = std::function<void(QPainter&, qreal w, qreal h)>;

// A w x h point picture at `scale` pixels a point, antialiased, over `background`
// (transparent by default). An opaque `format` such as RGB32 drops the alpha channel.
QImage paint(qreal w, qreal h, qreal scale, const Draw& draw, const QColor& background = Qt::transparent,
             QImage::Format format = QImage::Format_ARGB32_Premultiplied);

// A cream disc with a soft shadow, under the screens' round buttons.
void creamDisc(QPainter& p, qreal w, qreal h);
// A pill (a rectangle with round ends) of `fill` over its brown shadow of
// `shadowAlpha`, `drop` points below it.
void shadowedPill(QPainter& p, const QRectF& pill, const QColor& fill, int shadowAlpha, qreal drop);
// The screens' back button: the cream disc with a brown chevron.
void roundBackButton(QPainter& p, qreal w, qreal h);

// A close button: a disc `margin` points inside the picture with a cross whose arms
// start `arm` x w from the edges, `stroke` x w wide; with `shadeAlpha` above 0, a
// black shade of that alpha `shadeDrop` points below the disc.
void crossDisc(QPainter& p, qreal w, qreal h, const QColor& disc, const QColor& cross, qreal margin, qreal arm,
               qreal stroke, int shadeAlpha = 0, qreal shadeDrop = 0);

// Picture makers by file name.
using Makers = std::map<QString, std::function<QImage()>>;

// Adds "<name>.png" and "<name>@2x.png", both drawn by `draw` on a w x h point canvas;
// a name already in `out` keeps its maker.
void addBothScales(Makers& out, const QString& name, qreal w, qreal h, const Draw& draw);

}  // namespace PaintSupport
