#include "platform/ui/NoticeView.h"

#include "platform/DeviceProfile.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "platform/ui/Animator.h"
#include "platform/ui/AppWindow.h"

namespace {
constexpr float kWidth = 240.0f;
constexpr float kPadding = 14.0f;
}  // namespace

NoticeView::NoticeView(const QString& text) {
  setBackgroundColor(QColor(0, 0, 0, 190));
  setCornerRadius(12.0f);
  setUserInteractionEnabled(false);
  label_ = new QLabel(text, this);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(15);
  font.setBold(true);
  label_->setFont(font);
  label_->setWordWrap(true);
  label_->setAlignment(Qt::AlignCenter);
  label_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  const int textWidth = static_cast<int>(kWidth - 2 * kPadding);
  const int textHeight = label_->heightForWidth(textWidth);
  label_->setGeometry(static_cast<int>(kPadding), static_cast<int>(kPadding), textWidth, textHeight);
  const SizeF screen = DeviceProfile::current().screenBounds;
  const float height = static_cast<float>(textHeight) + 2 * kPadding;
  setFrame(RectF((screen.width - kWidth) / 2.0f, (screen.height - height) / 2.0f, kWidth, height));
}

void NoticeView::show() {
  AppWindow* window = AppWindow::keyWindow();
  if (!window) {
    Log::write(QStringLiteral("NoticeView: no window to show \"%1\" in").arg(text()));
    deleteLater();
    return;
  }
  window->addOverlay(this);
  setAlpha(0.0f);
  Animator::animate(kFadeDuration, [this] { setAlpha(1.0f); });
  QPointer<NoticeView> self(this);
  Scheduler::current().callAfter(kFadeDuration + kShownDuration, [self] {
    if (!self) return;
    Animator::animate(kFadeDuration, [self] { self->setAlpha(0.0f); }, [self](bool) {
      if (self) self->deleteLater();
    });
  });
}
