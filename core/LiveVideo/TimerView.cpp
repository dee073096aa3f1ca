#include "core/LiveVideo/TimerView.h"

#include <cmath>

namespace {

QString twoDigits(long long value) {
  return value > 9 ? QString::number(value) : QStringLiteral("0%1").arg(value);
}

}  // namespace

TimerView::TimerView(QWidget* parent) : View(RectF(0, 0, 75, 30), parent) {
  setBackgroundColor(QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.6f));
  setCornerRadius(8.0f);
  timeLabel_ = new QLabel(QStringLiteral("00:00"), this);
  timeLabel_->setGeometry(0, 0, 75, 30);
  timeLabel_->setAttribute(Qt::WA_TranslucentBackground);
  timeLabel_->setAlignment(Qt::AlignCenter);
  QFont font = timeLabel_->font();
  font.setPixelSize(17);
  timeLabel_->setFont(font);
  QPalette palette = timeLabel_->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  timeLabel_->setPalette(palette);
}

void TimerView::setTime(double seconds) {
  if (!(seconds >= 0.0) || !std::isfinite(seconds)) seconds = 0.0;
  const auto minutes = static_cast<long long>(std::floor(seconds / 60.0));
  const auto rest = static_cast<long long>(std::fmod(seconds, 60.0));
  timeLabel_->setText(QStringLiteral("%1:%2").arg(twoDigits(minutes), twoDigits(rest)));
}
