#include "platform/ui/AppWindow.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>
#include <QWindow>

#include "platform/DeviceProfile.h"
#include "platform/Log.h"
#include "platform/ui/ApplicationEvents.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

namespace {
QPointer<AppWindow>& keySlot() {
  static QPointer<AppWindow> key;
  return key;
}
}  // namespace

AppWindow::AppWindow() : QWidget(nullptr) {
  const SizeF size = DeviceProfile::current().screenBounds;
  setFixedSize(static_cast<int>(size.width), static_cast<int>(size.height));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  screens_ = new View(RectF(0.0f, 0.0f, size.width, size.height), this);
  auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")), this);
  shortcut->setContext(Qt::WindowShortcut);
  connect(shortcut, &QShortcut::activated, this, &AppWindow::shake);
  auto* quit = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), this);
  quit->setContext(Qt::WindowShortcut);
  connect(quit, &QShortcut::activated, this, &AppWindow::closeDesktopWindow);
  // Keys nobody inside takes (Escape, Return) come to the window itself.
  setFocusPolicy(Qt::StrongFocus);
}

AppWindow::~AppWindow() {
  // Closing the window on the way out is not the application going to the background.
  destroying_ = true;
  // Screens outlive the window when someone else holds them: take their views back
  // so the window's destruction does not delete them underneath their screens.
  if (root_ && root_->isViewLoaded()) root_->view()->removeFromSuperview();
}

AppWindow* AppWindow::keyWindow() { return keySlot().data(); }

void AppWindow::setRootViewController(std::shared_ptr<ViewController> root) {
  if (root == root_) return;
  std::shared_ptr<ViewController> old = std::move(root_);
  if (old) {
    if (keyAndVisible_) {
      old->beginAppearanceTransition(false, false);
      old->endAppearanceTransition();
    }
    if (old->isViewLoaded()) old->view()->removeFromSuperview();
  }
  root_ = std::move(root);
  if (!root_) return;
  View* v = root_->view();
  v->setFrame(screens_->bounds());
  screens_->addSubview(v);
  v->lower();
  if (keyAndVisible_) {
    root_->beginAppearanceTransition(true, false);
    root_->endAppearanceTransition();
  }
}

void AppWindow::setFrameWindow(QWidget* frame) {
  if (frame_) frame_->removeEventFilter(this);
  frame_ = frame;
  if (frame_) frame_->installEventFilter(this);
}

void AppWindow::closeDesktopWindow() { desktopWindow()->close(); }

void AppWindow::makeKeyAndVisible() {
  keySlot() = this;
  if (keyAndVisible_) return;
  keyAndVisible_ = true;
  show();
  if (frame_) frame_->show();
  if (!QApplication::focusWidget() || !isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
  if (root_) {
    root_->beginAppearanceTransition(true, false);
    root_->endAppearanceTransition();
  }
}

void AppWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) reportVisibility();
}

void AppWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  watchExposure();
  reportVisibility();
}

void AppWindow::watchExposure() {
  // Window systems tell an unmapped window by its exposure alone, not by a hide.
  if (QWindow* handle = desktopWindow()->windowHandle()) handle->installEventFilter(this);
}

bool AppWindow::eventFilter(QObject* watched, QEvent* event) {
  QWindow* handle = desktopWindow()->windowHandle();
  if (event->type() == QEvent::Expose && handle && watched == handle) {
    exposed_ = handle->isExposed();
    reportVisibility();
  } else if (frame_ && watched == frame_.data()) {
    switch (event->type()) {
      case QEvent::Show:
        watchExposure();
        reportVisibility();
        break;
      case QEvent::Hide:
      case QEvent::WindowStateChange: reportVisibility(); break;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

QWidget* AppWindow::frontOverlay() const {
  for (qsizetype i = overlays_.size() - 1; i >= 0; --i) {
    QWidget* overlay = overlays_[i].data();
    if (overlay && overlay->isVisible() && !overlay->testAttribute(Qt::WA_TransparentForMouseEvents)) return overlay;
  }
  return nullptr;
}

ImageButton* AppWindow::escapeButtonIn(QWidget* root) const {
  ImageButton* found = nullptr;
  for (ImageButton* button : root->findChildren<ImageButton*>()) {
    if (!button->isPressedByEscape() || !button->isVisible() || !button->isEnabled()) continue;
    // Nothing may lie over it: a button under a panel is not the way back now.
    QWidget* hit = childAt(button->mapTo(this, button->rect().center()));
    if (hit == button || (hit && button->isAncestorOf(hit))) found = button;
  }
  return found;
}

void AppWindow::keyPressEvent(QKeyEvent* event) {
  const bool escape = event->key() == Qt::Key_Escape;
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Enter on the keypad comes with the keypad modifier.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if ((!escape && !enter) || modifiers != Qt::NoModifier || forwardingKey_) {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
  if (QWidget* front = frontOverlay()) {
    // The overlay in front answers (an alert, a popover), though the keyboard was elsewhere.
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
    copy.ignore();
    forwardingKey_ = true;
    QCoreApplication::sendEvent(front, &copy);
    forwardingKey_ = false;
    if (copy.isAccepted() || !escape) return;
    if (ImageButton* button = escapeButtonIn(front)) button->sendTouchUpInside();
    return;
  }
  if (escape) {
    if (ImageButton* button = escapeButtonIn(const_cast<AppWindow*>(this))) button->sendTouchUpInside();
  }
}

void AppWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  reportVisibility();
}

void AppWindow::reportVisibility() {
  if (destroying_ || keyWindow() != this) return;
  QWidget* shown = desktopWindow();
  ApplicationEvents::shared().windowVisibilityChanged(isVisible() && shown->isVisible() && !shown->isMinimized() &&
                                                      exposed_);
}

void AppWindow::addSubview(QWidget* view) {
  if (!view) return;
  view->setParent(this);
  view->show();
  subviews_.append(view);
  raiseLayers();
}

void AppWindow::addScreenView(View* view) {
  if (!view) return;
  screens_->addSubview(view);
}

void AppWindow::addOverlay(QWidget* overlay) {
  if (!overlay) return;
  overlay->setParent(this);
  overlay->show();
  overlays_.append(overlay);
  raiseLayers();
}

void AppWindow::raiseLayers() {
  subviews_.removeAll(nullptr);
  overlays_.removeAll(nullptr);
  for (const auto& w : subviews_) w->raise();
  for (const auto& w : overlays_) w->raise();
}

ViewController* AppWindow::topViewController() const {
  ViewController* vc = root_.get();
  while (vc) {
    if (ViewController* modal = vc->modalViewController()) {
      vc = modal;
    } else if (auto* nav = qobject_cast<NavigationController*>(vc); nav && nav->topViewController()) {
      vc = nav->topViewController();
    } else {
      break;
    }
  }
  return vc;
}

void AppWindow::shake() {
  if (ViewController* top = topViewController()) top->motionEnded(EventSubtype::MotionShake);
}

QImage AppWindow::renderImage() const {
  const float scale = DeviceProfile::current().scale > 0.0f ? DeviceProfile::current().scale : 1.0f;
  return renderImage(const_cast<AppWindow*>(this), scale);
}

bool AppWindow::savePng(const QString& path) const { return renderImage().save(path, "PNG"); }

QImage AppWindow::renderImage(QWidget* widget, float scale) {
  if (!widget || !(scale > 0.0f) || widget->width() <= 0 || widget->height() <= 0) return QImage();
  QImage image(qRound(widget->width() * scale), qRound(widget->height() * scale),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  widget->ensurePolished();
  widget->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  painter.end();
  image.setDevicePixelRatio(1.0);
  return image;
}

bool AppWindow::savePng(QWidget* widget, float scale, const QString& path) {
  const QImage image = renderImage(widget, scale);
  if (image.isNull()) {
    Log::write(QStringLiteral("AppWindow: nothing to render into %1").arg(path));
    return false;
  }
  if (!image.save(path, "PNG")) {
    Log::write(QStringLiteral("AppWindow: cannot write %1").arg(path));
    return false;
  }
  return true;
}
