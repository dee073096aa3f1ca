#include "core/promo/WhatsNew.h"

#include <QCoreApplication>

#include "platform/LocalizedTexts.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"

void WhatsNew::check() {
  const QString version = QCoreApplication::applicationVersion();
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  const QString key = QString::fromLatin1(kLastWhatsNewShown);
  // A build without a version has no news to tell.
  if (version.isEmpty() || version != LocalizedTexts::text(QStringLiteral("what's new for app version")) ||
      version == defaults.stringForKey(key))
    return;
  defaults.setString(version, key);
  defaults.synchronize();
  showMessage();
}

void WhatsNew::showMessage() {
  auto* alert = new AlertView(LocalizedTexts::text(QStringLiteral("what's new title")),
                              LocalizedTexts::text(QStringLiteral("what's new message")), nullptr,
                              LocalizedTexts::text(QStringLiteral("what's new ok")));
  alert->show();
}
