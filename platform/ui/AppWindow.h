// The application's one window, sized by the current DeviceProfile (points shown
// 1:1 as device-independent pixels). It shows the root screen and the screens
// presented modally, then the views added with addSubview() (the corner pictures),
// then overlays (alerts, action sheets, popovers). It is its own desktop window, or
// is drawn scaled inside a frame (WindowFrame) that the desktop sees instead.
// Keys: Ctrl+Shift+S or shake() sends a shake to the top screen; Escape answers the
// overlay in front, else presses the back button shown (ImageButton::
// setPressedByEscape); Return goes to the overlay in front; Ctrl+Q closes the desktop
// window, which ends the program as the window manager's close does.
// Renders itself or any widget to an image at a scale.
#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "platform/ui/View.h"

class ImageButton;
class ViewController;

class AppWindow : public QWidget {
  Q_OBJECT

 public:
  AppWindow();
  ~AppWindow() override;

  // The window of the last makeKeyAndVisible(); alerts without a view go there.
  static AppWindow* keyWindow();

  ViewController* rootViewController() const { return root_.get(); }
  void setRootViewController(std::shared_ptr<ViewController> root);
  void makeKeyAndVisible();
  bool isKeyAndVisible() const { return keyAndVisible_; }

  // A view above every screen, below the overlays (the corner pictures).
  void addSubview(QWidget* view);
  // A screen's view on top of the other screens (modal presentation).
  void addScreenView(View* view);
  // Above everything; the overlay's geometry is the caller's.
  void addOverlay(QWidget* overlay);

  // The desktop window that draws this one, null when it is its own. Set before
  // makeKeyAndVisible(), which then shows the frame too.
  QWidget* frameWindow() const { return frame_.data(); }
  void setFrameWindow(QWidget* frame);
  // The window the desktop sees: the frame, else this one.
  QWidget* desktopWindow() { return frame_ ? frame_.data() : this; }
  // Closes the desktop window: the program ends as after the window manager's close.
  void closeDesktopWindow();

  // The screen that hears a shake: the deepest modal, the top of a stack.
  ViewController* topViewController() const;
  void shake();

  // The window at the current profile's scale (a 320x480 phone of scale 2 gives
  // 640x960 pixels).
  QImage renderImage() const;
  bool savePng(const QString& path) const;
  // Any widget (shown or not) rendered at `scale` pixels per point; with a
  // transparent background unless the widget paints one.
  static QImage renderImage(QWidget* widget, float scale);
  static bool savePng(QWidget* widget, float scale, const QString& path);

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void raiseLayers();
  // The overlay on top that takes touches (an alert, a sheet, a popover), or null.
  QWidget* frontOverlay() const;
  // The button Escape presses inside `root`: one marked for it, shown, enabled and
  // not covered; the last such one when there are several.
  ImageButton* escapeButtonIn(QWidget* root) const;
  // Follows the desktop window's exposure (this one's, or the frame's).
  void watchExposure();
  // The key window tells ApplicationEvents when it is minimised, hidden or back.
  void reportVisibility();

  View* screens_ = nullptr;
  std::shared_ptr<ViewController> root_;
  QList<QPointer<QWidget>> subviews_;
  QList<QPointer<QWidget>> overlays_;
  bool keyAndVisible_ = false;
  bool destroying_ = false;
  // A key given to the front overlay comes back here when the overlay leaves it.
  bool forwardingKey_ = false;
  QPointer<QWidget> frame_;
  // Whether the window system shows the window; false once it unmaps it (minimised
  // by a window manager, or withdrawn), until it shows it again.
  bool exposed_ = true;
};
