// Checks of what a screen draws that follow what each part draws rather than its
// frame, beside DrawnLayout's: a part lies whole inside its window (no parent and no
// window edge cuts what it draws), the glyphs of a label's or a button's text fit the
// box they are drawn in, parts that must not meet stay apart, and a part really shows
// in the window's picture: hiding it changes the pixels where it draws, so nothing
// covers it and its ink differs from what lies behind it.
#pragma once

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

#include "platform/ui/AppWindow.h"
#include "platform/ui/DrawnLayout.h"
#include "platform/ui/ImageButton.h"

namespace DrawingChecks {

inline std::string nameOf(QWidget* part) {
  QString text;
  if (auto* label = dynamic_cast<QLabel*>(part)) text = label->text();
  if (auto* button = dynamic_cast<ImageButton*>(part)) text = button->title(ControlState::Normal);
  QString name = QString::fromLatin1(part->metaObject()->className());
  if (!part->objectName().isEmpty()) name += QLatin1Char(' ') + part->objectName();
  if (!text.isEmpty()) name += QStringLiteral(" \"%1\"").arg(text);
  return name.toStdString();
}

inline std::string str(const QRect& r) {
  return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The part of it that its parents and the window leave to be seen.
inline QRect shownPart(QWidget* part) {
  QRect shown = DrawnLayout::placeOf(part);
  for (QWidget* up = part->parentWidget(); up; up = up->parentWidget()) shown &= DrawnLayout::placeOf(up);
  return shown;
}

// The text the part draws, the box it is drawn in (the part's coordinates) and how.
struct DrawnText {
  QString text;
  QFont font;
  QRect box;
  int flags = 0;
};
inline DrawnText drawnText(QWidget* part) {
  if (auto* label = dynamic_cast<QLabel*>(part))
    return {label->text(), label->font(), label->contentsRect(),
            static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0)};
  // As ImageButton draws its title: 6 points in from each side, centred, wrapped.
  if (auto* button = dynamic_cast<ImageButton*>(part))
    return {button->title(ControlState::Normal), button->font(), button->rect().adjusted(6, 0, -6, 0),
            Qt::AlignCenter | Qt::TextWordWrap};
  return {};
}
// What the text's glyphs take, in the part's coordinates: its lines' boxes, less
// what the font keeps above and below its glyphs that none of this text's glyphs reach.
inline QRect inked(const DrawnText& drawn) {
  const QFontMetrics metrics(drawn.font);
  const QRect lines = metrics.boundingRect(drawn.box, drawn.flags, drawn.text);
  QString flat = drawn.text;
  flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
  const QRect glyphs = metrics.tightBoundingRect(flat);  // from the baseline
  const int above = std::max(0, metrics.ascent() + glyphs.top());
  const int below = std::max(0, metrics.descent() - 1 - glyphs.bottom());
  return lines.adjusted(0, above, 0, -below);
}


// Every line of the part's text lies inside the box it is drawn in.
inline ::testing::AssertionResult textFits(QWidget* part) {
  if (!part) return ::testing::AssertionFailure() << "the part is missing";
  const DrawnText drawn = drawnText(part);
  if (drawn.text.isEmpty()) return ::testing::AssertionFailure() << nameOf(part) << " draws no text";
  const QRect need = inked(drawn);
  if (!drawn.box.contains(need))
    return ::testing::AssertionFailure() << nameOf(part) << ": the text needs " << str(need) << " in " << str(drawn.box);
  return ::testing::AssertionSuccess();
}

// Where the part draws in the window: a text's lines, else the whole part.
inline QRect drawnInWindow(QWidget* part) {
  const DrawnText drawn = drawnText(part);
  if (drawn.text.isEmpty()) return DrawnLayout::placeOf(part);
  return inked(drawn).translated(part->mapTo(part->window(), QPoint(0, 0)));
}

// Shown, and nothing of what it draws (a text's lines, else the whole part) cut off
// by a parent or by the window's edges.
inline ::testing::AssertionResult shownWhole(QWidget* part) {
  if (!part) return ::testing::AssertionFailure() << "the part is missing";
  if (!part->isVisible()) return ::testing::AssertionFailure() << nameOf(part) << " is not shown";
  const QRect drawn = drawnInWindow(part), shown = shownPart(part);
  if (!shown.contains(drawn))
    return ::testing::AssertionFailure() << nameOf(part) << " draws at " << str(drawn) << " but shows only " << str(shown);
  return ::testing::AssertionSuccess();
}

// No two of the parts draw over each other.
inline ::testing::AssertionResult apart(const QList<QWidget*>& parts) {
  for (int i = 0; i < parts.size(); ++i)
    for (int j = i + 1; j < parts.size(); ++j) {
      const QRect a = drawnInWindow(parts[i]), b = drawnInWindow(parts[j]);
      if (a.intersects(b))
        return ::testing::AssertionFailure()
               << nameOf(parts[i]) << " at " << str(a) << " meets " << nameOf(parts[j]) << " at " << str(b);
    }
  return ::testing::AssertionSuccess();
}

// How many pixels of `where` (points) differ between two pictures of `scale` pixels
// per point, by more than antialiasing would.
inline int changedPixels(const QImage& a, const QImage& b, const QRect& where, float scale) {
  const QRect pixels = DrawnLayout::pixelsOf(where, scale) & a.rect() & b.rect();
  int changed = 0;
  for (int y = pixels.top(); y <= pixels.bottom(); ++y)
    for (int x = pixels.left(); x <= pixels.right(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 48) ++changed;
    }
  return changed;
}

// The part shows in the picture of `root` (its window, or the view a test renders):
// at least a twentieth of the pixels where it draws change when it is hidden.
inline ::testing::AssertionResult showsIn(QWidget* root, QWidget* part, float scale) {
  if (!part || !part->isVisible()) return ::testing::AssertionFailure() << "the part is not shown";
  const QPoint offset = part->mapTo(root, QPoint(0, 0));
  const DrawnText drawn = drawnText(part);
  const QRect where = (drawn.text.isEmpty() ? part->rect() : inked(drawn)).translated(offset);
  const QImage with = AppWindow::renderImage(root, scale);
  part->hide();
  const QImage without = AppWindow::renderImage(root, scale);
  part->show();
  const int changed = changedPixels(with, without, where, scale);
  const int area = qRound(where.width() * scale) * qRound(where.height() * scale);
  if (changed * 20 < area)
    return ::testing::AssertionFailure() << nameOf(part) << " hardly shows: " << changed << " of " << area
                                         << " pixels at " << str(where) << " are its own";
  return ::testing::AssertionSuccess();
}

// How many pixels of `where` (points) in a picture of `scale` pixels per point pass `test`.
inline int pixelsWhere(const QImage& picture, const QRect& where, float scale, const std::function<bool(QColor)>& test) {
  const QRect pixels = DrawnLayout::pixelsOf(where, scale) & picture.rect();
  int count = 0;
  for (int y = pixels.top(); y <= pixels.bottom(); ++y)
    for (int x = pixels.left(); x <= pixels.right(); ++x)
      if (test(picture.pixelColor(x, y))) ++count;
  return count;
}

// Within `tolerance` of `colour` on each channel.
inline std::function<bool(QColor)> near(QColor colour, int tolerance = 24) {
  return [colour, tolerance](QColor c) { return DrawnLayout::near(c.rgb(), colour, tolerance); };
}

}  // namespace DrawingChecks
