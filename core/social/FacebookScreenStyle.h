// The look the Facebook screens share: the bar at their top, tinted as their stack
// (FacebookPhotoBrowser or FacebookViewController) asks, and the alerts that tell
// a failure, each a FailureAlert with the error's localizedDescription as its reason
// (never its log text).
#pragma once

#include <QColor>
#include <QPointer>

#include "platform/facebook/FacebookError.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ProgressOverlay.h"

class AlertViewDelegate;
class ImageButton;
class View;
class ViewController;

class FacebookScreenStyle {
 public:
  static QColor facebookBlue() { return QColor(59, 89, 152); }
  // A bar across the top of `root` with the screen's title.
  static NavigationBar* addBar(const ViewController* screen, View* root);
  // Tints the bar as the screen's stack asks; call it as the screen appears, once
  // the stack is set up.
  static void tintBar(NavigationBar* bar, const ViewController* screen);
  // The request-error alert: "<error> <code>" (the code left out when Facebook gave
  // none), the error's description, one button "Cancel". Tag it to tell it apart.
  static void showRequestError(const FacebookError& error, AlertViewDelegate* delegate, int tag);
  // The login's alert: "Error", the description, "OK".
  static void showSessionError(const FacebookError& error);
  // The posting screen's alert: "Error", the reason, "Dismiss".
  static void showPostError(const QString& reason);
  // The Log out button shows only while there is a login to log out of: a login
  // Facebook refused meanwhile takes it away until the next one.
  static void showWhileLoggedIn(ImageButton* logoutButton);
  // The wait over `over` with `text`, made in `overlay` unless one is up already;
  // once hidden it removes itself.
  static void showProgress(QPointer<ProgressOverlay>& overlay, View* over, const QString& text);
  static void hideProgress(QPointer<ProgressOverlay>& overlay);
};
