#include "platform/ui/ProgressOverlay.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <cmath>

#include "platform/Scheduler.h"
#include "platform/ui/Animator.h"

namespace {
constexpr float kBoxSize = 130.0f;
constexpr int kSpokes = 12;
constexpr double kTurnInterval = 1.0 / 12.0;

QRectF boxRect(const QRect& bounds) {
  return QRectF((bounds.width() - kBoxSize) / 2.0, (bounds.height() - kBoxSize) / 2.0, kBoxSize, kBoxSize);
}
}  // namespace

ProgressOverlay::ProgressOverlay(View* over) : View(over->bounds(), over), label_(new QLabel(this)) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(14);
  font.setBold(true);
  label_->setFont(font);
  label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label_->setWordWrap(true);
  QPalette palette = label_->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  label_->setPalette(palette);
  const QRectF box = boxRect(QRect(0, 0, int(frame().width()), int(frame().height())));
  label_->setGeometry(int(box.x() + 8.0), int(box.y() + 84.0), int(kBoxSize - 16.0f), 40);
  // Made inside a shown view, the label needs showing itself; it goes with the overlay.
  label_->show();
  hide();
}

ProgressOverlay::~ProgressOverlay() { Scheduler::current().cancel(turnCall_); }

QString ProgressOverlay::labelText() const { return label_->text(); }

void ProgressOverlay::setLabelText(const QString& text) { label_->setText(text); }

void ProgressOverlay::showAnimated(bool animated) {
  if (showing_) return;
  showing_ = true;
  raise();
  show();
  if (animated) {
    setAlpha(0.0f);
    Animator::animate(kFadeDuration, [this] { setAlpha(1.0f); });
  } else {
    setAlpha(1.0f);
  }
  turn();
}

void ProgressOverlay::hideAnimated(bool animated) {
  if (!showing_) return;
  showing_ = false;
  Scheduler::current().cancel(turnCall_);
  turnCall_ = 0;
  QPointer<ProgressOverlay> self(this);
  auto done = [self](bool) {
    if (!self || self->showing_) return;
    self->hide();
    if (self->wasHidden_) self->wasHidden_();
  };
  if (animated) {
    Animator::animate(kFadeDuration, [this] { setAlpha(0.0f); }, done);
  } else {
    setAlpha(0.0f);
    done(true);
  }
}

void ProgressOverlay::turn() {
  spoke_ = (spoke_ + 1) % kSpokes;
  update();
  QPointer<ProgressOverlay> self(this);
  turnCall_ = Scheduler::current().callAfter(kTurnInterval, [self] {
    if (self && self->showing_) self->turn();
  });
}

void ProgressOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = boxRect(rect());
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 225));
  p.drawRoundedRect(box, 12.0, 12.0);
  const QPointF centre(box.center().x(), box.y() + 48.0);
  for (int i = 0; i < kSpokes; ++i) {
    // The spoke at the head is brightest; those behind it fade.
    const int age = (spoke_ - i + kSpokes) % kSpokes;
    const double angle = 2.0 * M_PI * i / kSpokes;
    const QPointF dir(std::sin(angle), -std::cos(angle));
    p.setPen(QPen(QColor(255, 255, 255, 255 - age * 17), 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + dir * 10.0, centre + dir * 20.0);
  }
}
