#include "core/promo/PromoLabel.h"

QFont PromoLabel::systemFont(int pixelSize, bool bold) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

QLabel* PromoLabel::make(const RectF& frame, const QFont& font, const QColor& color, Qt::Alignment alignment,
                         bool wordWrap) {
  auto* label = new QLabel;
  label->setGeometry(qRound(frame.x()), qRound(frame.y()), qRound(frame.width()), qRound(frame.height()));
  label->setFont(font);
  label->setAlignment(alignment);
  label->setWordWrap(wordWrap);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->setStyleSheet(QStringLiteral("background: transparent; color: rgba(%1, %2, %3, %4);")
                           .arg(color.red())
                           .arg(color.green())
                           .arg(color.blue())
                           .arg(color.alpha()));
  return label;
}
