#include "core/screens/BrowserLink.h"

#include "platform/LocalizedTexts.h"
#include "platform/share/UrlOpener.h"
#include "platform/ui/AlertView.h"

void BrowserLink::open(const QUrl& url) {
  UrlOpener::shared().openURL(url, [](bool opened) {
    if (opened) return;
    auto* alert = new AlertView(LocalizedTexts::text(QStringLiteral("link not available title")),
                                LocalizedTexts::text(QStringLiteral("link not available text")), nullptr,
                                LocalizedTexts::text(QStringLiteral("ok")));
    alert->show();
  });
}
