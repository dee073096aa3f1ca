#include "platform/facebook/FacebookLoginPanel.h"

#include <QLabel>
#include <algorithm>

#include "platform/DeviceProfile.h"
#include "platform/LocalizedTexts.h"
#include "platform/ui/AppWindow.h"

namespace {
const QColor kDim(0, 0, 0, 115);
const QColor kPanel(247, 245, 240);
const QColor kInk(34, 32, 30);
const QColor kSoftInk(80, 76, 70);
const QColor kFacebookBlue(59, 89, 152);
const QColor kLine(205, 200, 192);
constexpr float kWidth = 280.0f;
constexpr float kMargin = 16.0f;
constexpr float kButtonHeight = 44.0f;

QString text(const char* key) { return LocalizedTexts::text(QString::fromLatin1(key)); }

// A centred, wrapped line of text in the panel at `y`, high enough for `content`
// and for `later`, a text it may show instead; answers the y below it.
float addLine(View* panel, const QString& content, int pixelSize, bool bold, const QColor& color, float y,
              QPointer<QLabel>* out = nullptr, const QString& later = QString()) {
  auto* label = new QLabel(content, panel);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  label->setFont(font);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  const int width = static_cast<int>(kWidth - 2.0f * kMargin);
  int height = label->heightForWidth(width);
  if (!later.isEmpty()) {
    label->setText(later);
    height = std::max(height, label->heightForWidth(width));
    label->setText(content);
  }
  label->setGeometry(static_cast<int>(kMargin), static_cast<int>(y), width, height);
  if (out) *out = label;
  return y + static_cast<float>(height) + 8.0f;
}

ImageButton* addButton(View* panel, const QString& title, bool bold, float y) {
  auto* line = new View(RectF(0.0f, y, kWidth, 1.0f), panel);
  line->setBackgroundColor(kLine);
  auto* button = new ImageButton(panel);
  button->setTitle(title);
  button->setTitleColor(kFacebookBlue);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(16);
  font.setBold(bold);
  button->setFont(font);
  button->setFrame(RectF(0.0f, y, kWidth, kButtonHeight));
  return button;
}
}  // namespace

FacebookLoginPanel::FacebookLoginPanel(const QString& userCode, const QString& address)
    : userCode_(userCode), address_(address) {
  const SizeF screen = DeviceProfile::current().screenBounds;
  setFrame(RectF(0.0f, 0.0f, screen.width, screen.height));
  setBackgroundColor(kDim);

  auto* panel = new View(this);
  panel->setBackgroundColor(kPanel);
  panel->setCornerRadius(12.0f);
  float y = kMargin;
  y = addLine(panel, text("facebook login title"), 17, true, kInk, y);
  y = addLine(panel, text("facebook login message"), 14, false, kSoftInk, y);
  y = addLine(panel, userCode_, 30, true, kInk, y + 4.0f, &codeLabel_);
  if (!address_.isEmpty()) y = addLine(panel, address_, 13, false, kFacebookBlue, y);
  y = addLine(panel, text("facebook login waiting"), 13, false, kSoftInk, y + 4.0f, &waitingLabel_,
              text("facebook login retrying"));
  y += 4.0f;
  if (!address_.isEmpty()) {
    openPageButton_ = addButton(panel, text("facebook login open page"), false, y);
    connect(openPageButton_, &ImageButton::touchUpInside, this, &FacebookLoginPanel::openPageRequested);
    y += kButtonHeight;
  }
  cancelButton_ = addButton(panel, text("cancel"), true, y);
  cancelButton_->setPressedByEscape(true);
  connect(cancelButton_, &ImageButton::touchUpInside, this, &FacebookLoginPanel::cancelRequested);
  const float height = y + kButtonHeight;
  panel->setFrame(RectF((screen.width - kWidth) / 2.0f, (screen.height - height) / 2.0f, kWidth, height));
}

bool FacebookLoginPanel::present() {
  AppWindow* window = AppWindow::keyWindow();
  if (!window) return false;
  window->addOverlay(this);
  return true;
}

void FacebookLoginPanel::setTrouble(bool trouble) {
  if (waitingLabel_) waitingLabel_->setText(text(trouble ? "facebook login retrying" : "facebook login waiting"));
}

void FacebookLoginPanel::close() {
  hide();
  deleteLater();
}
