#include "core/social/FacebookScreenStyle.h"

#include "core/social/FacebookPhotoBrowser.h"
#include "core/social/FacebookViewController.h"
#include "platform/LocalizedTexts.h"
#include "platform/ui/AlertView.h"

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
  auto* alert = new AlertView(title, error.localizedDescription, delegate, LocalizedTexts::text(QStringLiteral("Cancel")));
  alert->setTag(tag);
  alert->show();
}

void FacebookScreenStyle::showSessionError(const FacebookError& error) {
  auto* alert = new AlertView(QStringLiteral("Error"), error.localizedDescription, nullptr, QStringLiteral("OK"));
  alert->show();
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
