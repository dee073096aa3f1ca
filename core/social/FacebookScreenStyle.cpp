#include "core/social/FacebookScreenStyle.h"

#include "core/social/FacebookPhotoBrowser.h"
#include "core/social/FacebookViewController.h"
#include "platform/LocalizedTexts.h"
#include "platform/facebook/FacebookSession.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/FailureAlert.h"

NavigationBar* FacebookScreenStyle::addBar(const ViewController* screen, View* root) {
  auto* bar = new NavigationBar(root->frame().width());
  bar->setTitle(screen->title());
  bar->setTintColor(facebookBlue());
  root->addSubview(bar);
  return bar;
}

void FacebookScreenStyle::tintBar(NavigationBar* bar, const ViewController* screen) {
  if (!bar) return;
  NavigationController* stack = screen->navigationController();
  if (auto* browser = qobject_cast<FacebookPhotoBrowser*>(stack)) bar->setTintColor(browser->navigationBarTintColor());
  if (auto* posting = qobject_cast<FacebookViewController*>(stack)) bar->setTintColor(posting->navigationBarTintColor());
}

void FacebookScreenStyle::showRequestError(const FacebookError& error, AlertViewDelegate* delegate, int tag) {
  QString title = LocalizedTexts::text(QStringLiteral("error"));
  if (error.code != 0) title = QStringLiteral("%1 %2").arg(title).arg(error.code);
  FailureAlert::show(title, error.localizedDescription, delegate, LocalizedTexts::text(QStringLiteral("Cancel")))->setTag(tag);
}

void FacebookScreenStyle::showSessionError(const FacebookError& error) {
  FailureAlert::show(LocalizedTexts::text(QStringLiteral("error")), error.localizedDescription);
}

void FacebookScreenStyle::showPostError(const QString& reason) {
  FailureAlert::show(LocalizedTexts::text(QStringLiteral("error")), reason, nullptr,
                     LocalizedTexts::text(QStringLiteral("dismiss")));
}

void FacebookScreenStyle::showWhileLoggedIn(ImageButton* logoutButton) {
  FacebookSession& session = FacebookSession::activeSession();
  logoutButton->setVisible(session.isOpen());
  QObject::connect(&session, &FacebookSession::openChanged, logoutButton, &QWidget::setVisible);
}

void FacebookScreenStyle::showProgress(QPointer<ProgressOverlay>& overlay, View* over, const QString& text) {
  if (!overlay) {
    overlay = new ProgressOverlay(over);
    QPointer<ProgressOverlay> made = overlay;
    overlay->setWasHidden([made] {
      if (made) made->deleteLater();
    });
  }
  overlay->setLabelText(text);
  overlay->showAnimated(true);
}

void FacebookScreenStyle::hideProgress(QPointer<ProgressOverlay>& overlay) {
  if (overlay) overlay->hideAnimated(true);
  overlay = nullptr;
}
