#include "core/promo/MoreAppsPannel.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <algorithm>

#include "core/promo/MoreAppsChecker.h"
#include "platform/DeviceProfile.h"
#include "platform/LocalizedTexts.h"
#include "platform/ResourceLoader.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ImageView.h"

namespace {
// Shrinks the label's font until its text fits its width, as the titles must.
void shrinkToFit(QLabel* label) {
  QFont font = label->font();
  while (font.pixelSize() > 8 && QFontMetrics(font).horizontalAdvance(label->text()) > label->width()) {
    font.setPixelSize(font.pixelSize() - 1);
  }
  label->setFont(font);
}

void place(QLabel* label, const RectF& frame) {
  label->setGeometry(qRound(frame.x()), qRound(frame.y()), qRound(frame.width()), qRound(frame.height()));
}
}  // namespace

float MoreAppsPannel::topLine() { return DeviceProfile::current().isTablet() ? 220.0f : 95.0f; }

MoreAppsPannel::MoreAppsPannel(std::shared_ptr<MoreAppsChecker> checker, QWidget* parent)
    : View(parent), checker_(std::move(checker)) {
  const DeviceProfile device = DeviceProfile::current();
  const float W = device.screenBounds.width, H = device.screenBounds.height;
  const float T = topLine();
  const RectF screen(0.0f, 0.0f, W, H);
  setFrame(screen);
  setHidden(true);

  backgroundDark_ = new View(screen, nullptr);
  backgroundDark_->setBackgroundColor(QColor(0, 0, 0, 153));  // black at 0.6
  addSubview(backgroundDark_);
  content_ = new View(screen, nullptr);
  addSubview(content_);

  auto* background = new ImageView(ResourceLoader::imageNamed(
      device.isTablet() ? QStringLiteral("moreapps-background-ipad.png") : QStringLiteral("moreapps-background.png")));
  // The panel itself starts this far down; above it the darkened screen shows.
  const float panelTop = 75.0f;
  background->setFrame(RectF(0.0f, panelTop, W, H - panelTop));
  content_->addSubview(background);
  // The column scrolls above the footer when the products need more room than the
  // screen has.
  scroller_ = new QScrollArea(content_);
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
  scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller_->setFocusPolicy(Qt::NoFocus);
  auto* canvas = new QWidget;
  column_ = new View(RectF(W / 2.0f - 160.0f, 0.0f, 320.0f, H), canvas);

  const Image closePicture = ResourceLoader::imageNamed(QStringLiteral("moreapps-bt-close.png"));
  const SizeF closeSize = closePicture.size();
  closeButton_ = new ImageButton;
  closeButton_->setPressedByEscape(true);
  closeButton_->setImage(closePicture);
  closeButton_->setFrame(RectF(W - closeSize.width - 18.0f, T, closeSize.width + 10.0f, closeSize.height + 10.0f));
  content_->addSubview(closeButton_);
  connect(closeButton_, &ImageButton::touchUpInside, this, [this] { hide(); });

  footer_ = new QLabel(LocalizedTexts::text(QStringLiteral("more apps footer")), content_);
  QFont footerFont(QStringLiteral("DejaVu Sans"));
  footerFont.setPixelSize(13);
  footer_->setFont(footerFont);
  footer_->setAlignment(Qt::AlignCenter);
  footer_->setStyleSheet(QStringLiteral("color: rgb(102, 102, 102); background: transparent;"));
  place(footer_, RectF(0.0f, H - 25.0f, W, 20.0f));

  const QVariantList installed = checker_->getInstalledApps();
  const QVariantList others = checker_->getNotInstalledApps();
  float y = T;
  if (!installed.isEmpty()) {
    installedTitle_ = createLabel();
    installedTitle_->setText(LocalizedTexts::text(QStringLiteral("more apps installed title")));
    installedTitle_->setStyleSheet(QStringLiteral("color: rgb(157, 157, 157); background: transparent;"));
    place(installedTitle_, RectF(18.0f, T, 284.0f - closeButton_->frame().width(), 40.0f));
    shrinkToFit(installedTitle_);
    const float lastRow = addIcons(installed, true, T + 40.0f + 8.0f);
    y = lastRow + MoreAppsIcon::kSize + 38.4f;
  }
  if (!others.isEmpty()) {
    notInstalledTitle_ = createLabel();
    notInstalledTitle_->setText(LocalizedTexts::text(QStringLiteral("more apps not installed title")));
    const QColor color = checker_->getNewColorStart().isValid() ? checker_->getNewColorStart() : QColor(157, 157, 157);
    notInstalledTitle_->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexRgb)));
    place(notInstalledTitle_, RectF(18.0f, y, 284.0f, 40.0f));
    shrinkToFit(notInstalledTitle_);
    addIcons(others, false, y + 40.0f + 8.0f);
  }

  const float footerTop = H - 25.0f - 4.0f;
  float bottom = 0.0f;
  for (const auto& icon : icons_) bottom = std::max(bottom, icon->frame().maxY());
  const float canvasHeight = std::max(H, bottom + 16.0f);
  // The scroller covers the panel only, so what scrolls up goes under the panel's top
  // edge; the canvas starts at that edge (nothing of the column lies above it).
  column_->setFrame(RectF(W / 2.0f - 160.0f, -panelTop, 320.0f, canvasHeight));
  canvas->resize(qRound(W), qRound(canvasHeight - panelTop));
  scroller_->setWidget(canvas);
  // The panel's background shows through (setWidget fills the canvas's background).
  canvas->setAutoFillBackground(false);
  scroller_->viewport()->setAutoFillBackground(false);
  scroller_->setGeometry(0, qRound(panelTop), qRound(W), qRound(footerTop - panelTop));
  if (bottom + 16.0f > footerTop) scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroller_->lower();
  background->lower();
}

MoreAppsPannel::~MoreAppsPannel() = default;

QLabel* MoreAppsPannel::createLabel() {
  auto* label = new QLabel(column_);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(30);
  label->setFont(font);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->show();
  return label;
}

float MoreAppsPannel::addIcons(const QVariantList& apps, bool installed, float top) {
  const int slotCount = static_cast<int>((apps.size() + kColumns - 1) / kColumns) * kColumns;
  float lastRowTop = top;
  for (int i = 0; i < slotCount; ++i) {
    const QVariantMap entry = i < apps.size() ? apps[i].toMap() : QVariantMap();
    auto* icon = new MoreAppsIcon(entry, installed);
    const int column = i % kColumns, row = i / kColumns;
    lastRowTop = top + kPitchY * row;
    icon->setFrame(RectF(18.0f + kPitchX * column, lastRowTop, MoreAppsIcon::kSize, MoreAppsIcon::kSize));
    icon->checkFreeOrNew(*checker_);
    column_->addSubview(icon);
    icons_.append(icon);
  }
  return lastRowTop;
}

void MoreAppsPannel::show() {
  const RectF rest = content_->frame();
  content_->setFrame(RectF(rest.x(), rest.y() + rest.height(), rest.width(), rest.height()));
  setHidden(false);
  backgroundDark_->setAlpha(0.0f);
  QPointer<View> content = content_, dark = backgroundDark_;
  Animator::animate(kAnimationDuration, [content, dark, rest] {
    if (content) content->setFrame(rest);
    if (dark) dark->setAlpha(1.0f);
  });
}

void MoreAppsPannel::hide() {
  const RectF now = content_->frame();
  const float H = DeviceProfile::current().screenBounds.height;
  QPointer<View> content = content_, dark = backgroundDark_;
  QPointer<MoreAppsPannel> self(this);
  Animator::animate(
      kAnimationDuration,
      [content, dark, now, H] {
        if (content) content->setFrame(RectF(now.x(), H, now.width(), now.height()));
        if (dark) dark->setAlpha(0.0f);
      },
      [self](bool) {
        if (self) self->animationDidStop();
      });
}

void MoreAppsPannel::animationDidStop() {
  removeFromSuperview();
  deleteLater();
}
