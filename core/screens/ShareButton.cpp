/*
 * Paints the whole button itself: the current state's background stretched to the button's size, a
 * darkening while highlighted, then the title over a shadow.
 */
#include "core/screens/ShareButton.h"

#include <QPainter>

#include "core/screens/StretchableImage.h"
#include "platform/ResourceLoader.h"

ShareButton::ShareButton(QWidget* parent) : ImageButton(parent) {
  setBackgroundImage(ResourceLoader::imageNamed(QStringLiteral("share-button-bg.png")), ControlState::Normal);
  setTitleColor(Qt::white, ControlState::Normal);
}

void ShareButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const ControlState now = state();
  // Halves the opacity of everything painted after it, background and title alike.
  if (now == ControlState::Disabled) painter.setOpacity(0.5);
  const SizeF size(static_cast<float>(width()), static_cast<float>(height()));
  const Image background = stretchableImage(backgroundImage(now), size, kCapLeft, kCapTop);
  if (!background.isNull()) painter.drawImage(QRectF(0, 0, size.width, size.height), background.uprightBitmap());
  if (now == ControlState::Highlighted) {
    // SourceAtop tints only pixels already drawn, so the transparent parts of the background stay
    // clear; the tint is 20% black.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(rect(), QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.2f));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(20);
  painter.setFont(font);
  const QString text = title(now);
  painter.setPen(QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.4f));
  // The shadow is drawn first, 1 pt above, in 40% black, and the title is painted over it.
  painter.drawText(QRectF(rect()).translated(0.0, -1.0), Qt::AlignCenter, text);
  painter.setPen(titleColor(now));
  painter.drawText(QRectF(rect()), Qt::AlignCenter, text);
}
