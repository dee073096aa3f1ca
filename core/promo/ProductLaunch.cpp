#include "core/promo/ProductLaunch.h"

#include "core/screens/BrowserLink.h"
#include "core/screens/ToolActivity.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/net/LinkPolicy.h"
#include "platform/share/UrlOpener.h"
#include "platform/ui/FailureAlert.h"

void ProductLaunch::open(const QUrl& url, const QString& who) {
  if (LinkPolicy::openingFor(url) != LinkPolicy::Opening::Application) {
    BrowserLink::refused(url, who);
    return;
  }
  const QString title = LocalizedTexts::text(QStringLiteral("app not opened title"));
  // Installed when the screen was drawn, perhaps removed since.
  if (!UrlOpener::shared().canOpenURL(url)) {
    Log::write(QStringLiteral("%1: no application handles \"%2\"").arg(who, HttpClient::loggableUrl(url)));
    FailureAlert::show(title, LocalizedTexts::text(QStringLiteral("app not installed text")));
    return;
  }
  ToolActivity::run(QStringLiteral("launch ") + url.toString(), nullptr,
                    LocalizedTexts::text(QStringLiteral("tool starting app")), title,
                    [url](ToolReport report) { UrlOpener::shared().openURL(url, std::move(report)); });
}
