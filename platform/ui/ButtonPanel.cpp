#include "platform/ui/ButtonPanel.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "platform/DeviceProfile.h"
#include "platform/ui/Animator.h"
#include "platform/ui/AppWindow.h"

namespace {
const QColor kPanelColor(247, 245, 240);
const QColor kTitleColor(34, 32, 30);
const QColor kMessageColor(80, 76, 70);
const QColor kButtonColor(40, 96, 170);
const QColor kDestructiveColor(200, 40, 36);
const QColor kSeparatorColor(205, 200, 192);
constexpr float kRowHeight = 44.0f;
constexpr float kPadding = 16.0f;
// Kept free between a panel and the window's edges.
constexpr float kEdgeMargin = 8.0f;
// Above a sheet, so that what it is about stays in sight.
constexpr float kSheetTopMargin = 20.0f;
// Texts never shrink below about three lines, whatever the buttons take.
constexpr float kMinimumTextsHeight = 64.0f;
// Above and below a button's title of several lines, together.
constexpr float kTitleMargin = 16.0f;

QFont dejaVu(int pixelSize, bool bold) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  return f;
}

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}
}  // namespace

ButtonPanel::ButtonPanel(const QString& title, const QString& message) : title_(title), message_(message) {}

int ButtonPanel::appendButton(const QString& title) {
  titles_.append(title);
  return static_cast<int>(titles_.size()) - 1;
}

ImageButton* ButtonPanel::buttonAtIndex(int index) const {
  return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

void ButtonPanel::present(AppWindow* window, Placement placement, const RectF& anchor) {
  if (shown_) return;
  if (!window) {
    // Nowhere to show it: nothing could ever dismiss it, so it goes at once.
    deleteLater();
    return;
  }
  shown_ = true;
  placement_ = placement;
  const SizeF screen = DeviceProfile::current().screenBounds;
  setFrame(RectF(0.0f, 0.0f, screen.width, screen.height));
  if (placement != Placement::NextToRect) setBackgroundColor(QColor(0, 0, 0, 115));
  layOut(placement, anchor);
  window->addOverlay(this);
  previousFocus_ = window->focusWidget();
  setFocusPolicy(Qt::StrongFocus);
  setFocus(Qt::OtherFocusReason);

  const RectF target = panel_->frame();
  if (placement == Placement::Bottom) {
    panel_->setFrame(RectF(target.x(), screen.height, target.width(), target.height()));
    setAlpha(0.0f);
    Animator::animate(0.3, [this, target] {
      panel_->setFrame(target);
      setAlpha(1.0f);
    });
  } else {
    setAlpha(0.0f);
    Animator::animate(kFadeDuration, [this] { setAlpha(1.0f); });
  }
}

void ButtonPanel::layOut(Placement placement, const RectF& anchor) {
  const SizeF screen = DeviceProfile::current().screenBounds;
  const float width = placement == Placement::Bottom ? screen.width - 16.0f : (placement == Placement::Centered ? 270.0f : 300.0f);
  panel_ = new View(this);
  panel_->setBackgroundColor(kPanelColor);
  panel_->setCornerRadius(12.0f);

  bool sideBySide = false;
  QList<int> order = displayOrder(sideBySide);
  // The button that Return presses is the bold one; without one, the cancel button.
  const int bold = defaultButtonIndex() >= 0 ? defaultButtonIndex() : cancelIndex_;
  // What a title needs where its button draws it (inside 6 points each side).
  const auto titleHeight = [&](int index, float buttonWidth) {
    const QFontMetrics metrics(dejaVu(16, index == bold));
    return static_cast<float>(metrics
                                  .boundingRect(QRect(0, 0, static_cast<int>(buttonWidth) - 12, 10000),
                                                Qt::AlignCenter | Qt::TextWordWrap, titles_[index])
                                  .height());
  };
  // Side by side only while every title keeps to one line in its share of the
  // width; otherwise one above the other, the cancel button last.
  if (sideBySide) {
    const float share = width / static_cast<float>(order.size());
    for (int index : order) {
      if (QFontMetrics(dejaVu(16, index == bold)).horizontalAdvance(titles_[index]) <= share - 12.0f) continue;
      sideBySide = false;
      if (order.removeOne(cancelIndex_)) order.append(cancelIndex_);
      break;
    }
  }
  // A row grows with a title of several lines, so that it shows whole.
  QList<float> rowHeights;
  for (int index : order)
    rowHeights.append(sideBySide ? kRowHeight : std::max(kRowHeight, titleHeight(index, width) + kTitleMargin));
  float buttonsHeight = 0.0f;
  if (sideBySide) {
    buttonsHeight = order.isEmpty() ? 0.0f : kRowHeight;
  } else {
    for (float h : rowHeights) buttonsHeight += h;
  }
  // The buttons always show; the texts get what the window leaves them and scroll
  // when they need more (a long message from a server).
  const float room = screen.height - 2.0f * kEdgeMargin - (placement == Placement::Bottom ? kSheetTopMargin : 0.0f);
  texts_ = new QScrollArea(panel_);
  texts_->setFrameShape(QFrame::NoFrame);
  texts_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  texts_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  texts_->setFocusPolicy(Qt::NoFocus);
  texts_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
  auto* content = new QWidget;
  auto layOutTexts = [&](int textWidth) {
    for (QLabel* old : content->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) delete old;
    float y = kPadding;
    auto addText = [&](const QString& text, const QFont& font, const QColor& color) {
      if (text.isEmpty()) return;
      QLabel* label = makeLabel(text, font, color, content);
      const int h = label->heightForWidth(textWidth);
      label->setGeometry(static_cast<int>(kPadding), static_cast<int>(y), textWidth, h);
      y += h + 6.0f;
    };
    addText(title_, dejaVu(16, true), kTitleColor);
    addText(message_, dejaVu(14, false), kMessageColor);
    if (y > kPadding) y += 8.0f;
    return y;
  };
  float textsHeight = layOutTexts(static_cast<int>(width - 2 * kPadding));
  float shownTextsHeight = textsHeight;
  if (textsHeight + buttonsHeight > room) {
    shownTextsHeight = std::max(kMinimumTextsHeight, room - buttonsHeight);
    // Narrower, to leave the scroll bar its place beside the lines.
    const int bar = texts_->verticalScrollBar()->sizeHint().width();
    textsHeight = layOutTexts(static_cast<int>(width - 2 * kPadding - bar));
    texts_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }
  content->resize(static_cast<int>(width), static_cast<int>(textsHeight));
  texts_->setWidget(content);
  // The panel's colour shows through (setWidget fills the content's background).
  content->setAutoFillBackground(false);
  texts_->viewport()->setAutoFillBackground(false);
  texts_->setGeometry(0, 0, static_cast<int>(width), static_cast<int>(shownTextsHeight));
  float y = shownTextsHeight;

  buttons_.clear();
  for (int i = 0; i < titles_.size(); ++i) buttons_.append(nullptr);
  auto separator = [&](float sx, float sy, float sw, float sh) {
    auto* line = new View(RectF(sx, sy, sw, sh), panel_);
    line->setBackgroundColor(kSeparatorColor);
  };
  float rowTop = y;
  for (int k = 0; k < order.size(); ++k) {
    const int index = order[k];
    auto* button = new ImageButton(panel_);
    button->setTitle(titles_[index]);
    button->setTitleColor(index == destructiveIndex_ ? kDestructiveColor : kButtonColor);
    button->setFont(dejaVu(16, index == bold));
    if (sideBySide) {
      const float w = width / order.size();
      button->setFrame(RectF(k * w, y, w, kRowHeight));
      if (k > 0) separator(k * w, y, 1.0f, kRowHeight);
    } else {
      button->setFrame(RectF(0.0f, rowTop, width, rowHeights[k]));
    }
    separator(0.0f, sideBySide ? y : rowTop, width, 1.0f);
    rowTop += rowHeights[k];
    connect(button, &ImageButton::touchUpInside, this, [this, index] { press(index); });
    buttons_[index] = button;
  }
  const float height = y + buttonsHeight;

  RectF frame;
  switch (placement) {
    case Placement::Centered:
      frame = RectF((screen.width - width) / 2.0f, std::max(kEdgeMargin, (screen.height - height) / 2.0f), width, height);
      break;
    case Placement::Bottom: frame = RectF(8.0f, screen.height - height - kEdgeMargin, width, height); break;
    case Placement::NextToRect: {
      const float gap = 8.0f;
      float py = anchor.maxY() + gap;
      if (py + height > screen.height - gap) py = anchor.minY() - gap - height;
      py = std::clamp(py, gap, std::max(gap, screen.height - height - gap));
      const float px = std::clamp(anchor.midX() - width / 2.0f, gap, std::max(gap, screen.width - width - gap));
      frame = RectF(px, py, width, height);
      break;
    }
  }
  panel_->setFrame(frame);
}

void ButtonPanel::mousePressEvent(QMouseEvent* event) {
  // Only the tablet's sheet closes on a tap beside it; the dimmed panels wait for a button.
  if (placement_ == Placement::NextToRect && !panel_->geometry().contains(event->position().toPoint())) {
    press(cancelIndex_);
    return;
  }
  View::mousePressEvent(event);
}

int ButtonPanel::escapeButtonIndex() const {
  if (cancelIndex_ >= 0) return cancelIndex_;
  return numberOfButtons() == 1 ? 0 : -1;
}

void ButtonPanel::keyPressEvent(QKeyEvent* event) {
  int index = -1;
  switch (event->key()) {
    case Qt::Key_Escape: index = escapeButtonIndex(); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: index = defaultButtonIndex(); break;
    case Qt::Key_Up: scrollTexts(QAbstractSlider::SliderSingleStepSub, event); return;
    case Qt::Key_Down: scrollTexts(QAbstractSlider::SliderSingleStepAdd, event); return;
    case Qt::Key_PageUp: scrollTexts(QAbstractSlider::SliderPageStepSub, event); return;
    case Qt::Key_PageDown: scrollTexts(QAbstractSlider::SliderPageStepAdd, event); return;
    case Qt::Key_Home: scrollTexts(QAbstractSlider::SliderToMinimum, event); return;
    case Qt::Key_End: scrollTexts(QAbstractSlider::SliderToMaximum, event); return;
    default: View::keyPressEvent(event); return;
  }
  // Taken even without a button to press: what lies below waits for the panel.
  event->accept();
  if (index >= 0) press(index);
}

void ButtonPanel::scrollTexts(QAbstractSlider::SliderAction action, QKeyEvent* event) {
  // Taken whether or not the texts scroll: the keys are the panel's while it is up.
  event->accept();
  if (texts_) texts_->verticalScrollBar()->triggerAction(action);
}

void ButtonPanel::press(int index) {
  if (dismissing_ || !shown_) return;
  dismissing_ = true;
  QPointer<ButtonPanel> self(this);
  clicked(index);
  if (self) finish(index, true);
}

void ButtonPanel::dismissWithClickedButtonIndex(int index, bool animated) {
  if (dismissing_) return;
  dismissing_ = true;
  if (!shown_) {
    dismissed(index);
    deleteLater();
    return;
  }
  finish(index, animated);
}

void ButtonPanel::finish(int index, bool animated) {
  for (ImageButton* b : buttons_) {
    if (b) b->setEnabled(false);
  }
  auto done = [this, index](bool) {
    hide();
    if (previousFocus_ && previousFocus_->isVisible()) previousFocus_->setFocus(Qt::OtherFocusReason);
    QPointer<ButtonPanel> self(this);
    dismissed(index);
    if (self) deleteLater();
  };
  if (!animated) {
    done(true);
    return;
  }
  const RectF f = panel_->frame();
  const float screenHeight = DeviceProfile::current().screenBounds.height;
  Animator::animate(placement_ == Placement::Bottom ? 0.3 : kFadeDuration, [this, f, screenHeight] {
    if (placement_ == Placement::Bottom) panel_->setFrame(RectF(f.x(), screenHeight, f.width(), f.height()));
    setAlpha(0.0f);
  }, done);
}
