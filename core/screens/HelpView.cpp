/*
 * Builds the banner transparent and parked at hiddenFrame, which lies directly above the resting
 * frame by the banner's own height. openMessageWithDelay unhides it and animates the frame and
 * alpha to the resting frame. closeMessage animates them back and hides the banner when the
 * animation finishes. setImageLeft raises the resting height to 80 and places two picture slots at
 * the edges with the label between them, so it takes effect on the next open.
 */
#include "core/screens/HelpView.h"

#include <QLabel>
#include <cmath>

#include "platform/DeviceProfile.h"
#include "platform/ui/Animator.h"

namespace {
QRect toRect(const RectF& r) {
  // Rounds each value to the nearest integer for QWidget geometry.
  return QRect(static_cast<int>(std::lround(r.x())), static_cast<int>(std::lround(r.y())),
               static_cast<int>(std::lround(r.width())), static_cast<int>(std::lround(r.height())));
}
}  // namespace

HelpView::HelpView(const RectF& frame, QWidget* parent) : View(frame, parent), initFrame_(frame) {
  setBackgroundColor(QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.8f));
  setAlpha(0.0f);
  const float width = DeviceProfile::current().screenBounds.width;
  message_ = new QLabel(this);
  // The label keeps 60 points from each side of the screen width, not the banner width, and sits 4
  // points higher than the banner.
  message_->setGeometry(toRect(RectF(60.0f, -4.0f, width - 120.0f, initFrame_.height())));
  message_->setAttribute(Qt::WA_TranslucentBackground);
  message_->setStyleSheet(QStringLiteral("color: rgb(219, 216, 197); background: transparent;"));
  message_->setAlignment(Qt::AlignCenter);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(15);
  message_->setFont(font);
  message_->setWordWrap(true);
  // At most three lines: the label is as tall as the banner and the text is short.
  message_->setTextInteractionFlags(Qt::NoTextInteraction);
  setFrame(hiddenFrame());
}

HelpView::~HelpView() = default;

RectF HelpView::hiddenFrame() const {
  // Same x and width; the bottom edge lands on y = 0.
  return RectF(initFrame_.x(), -initFrame_.height(), initFrame_.width(), initFrame_.height());
}

void HelpView::setMessage(const QString& text) { message_->setText(text); }

ImageView* HelpView::makeImageView() {
  auto* view = new ImageView(this);
  view->setFrame(RectF(0.0f, 0.0f, kImageSlot, kImageSlot));
  view->setContentMode(ContentMode::ScaleAspectFit);
  view->show();
  return view;
}

void HelpView::setImageLeft(const Image& left, const Image& right) {
  initFrame_.size.height = 80.0f;
  if (!leftImageView_) leftImageView_ = makeImageView();
  if (!rightImageView_) rightImageView_ = makeImageView();
  leftImageView_->setImage(left);
  rightImageView_->setImage(right);
  const RectF l = leftImageView_->frame(), r = rightImageView_->frame();
  // The pictures are centred vertically on 40, the middle of the 80-point banner, 8 points in from
  // each edge.
  leftImageView_->setFrame(RectF(8.0f, 40.0f - l.height() / 2.0f, l.width(), l.height()));
  rightImageView_->setFrame(
      RectF(initFrame_.width() - r.width() - 8.0f, 40.0f - r.height() / 2.0f, r.width(), r.height()));
  // The label fills the space between the slots: a 320-point banner with 71-point slots leaves 320
  // - 142 - 16 = 162.
  message_->setGeometry(
      toRect(RectF(l.width() + 8.0f, 0.0f, initFrame_.width() - l.width() - r.width() - 16.0f, 80.0f)));
}

void HelpView::openMessageWithDelay(bool delay) {
  Q_UNUSED(delay);
  setHidden(false);
  Animator::animate(AnimationOptions{}, [this] {
    setFrame(initFrame_);
    setAlpha(1.0f);
  });
}

void HelpView::closeMessage() {
  Animator::animate(
      AnimationOptions{},
      [this] {
        setAlpha(0.0f);
        setFrame(hiddenFrame());
      },
      // Whether it ran out or a later close cut it, the banner ends hidden.
      [this](bool) { setHidden(true); }, this);
}
