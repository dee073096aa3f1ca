#include "core/screens/BrowserLink.h"

#include "core/screens/ToolActivity.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/FailureAlert.h"
#include "platform/share/UrlOpener.h"

void BrowserLink::open(const QUrl& url, QWidget* control) {
  ToolActivity::run(QStringLiteral("link ") + url.toString(), control,
                    LocalizedTexts::text(QStringLiteral("tool opening in browser")),
                    LocalizedTexts::text(QStringLiteral("link not available title")),
                    [url](ToolReport report) { UrlOpener::shared().openURL(url, std::move(report)); });
}

void BrowserLink::refused(const QUrl& url, const QString& who) {
  Log::write(QStringLiteral("%1: refused link \"%2\"").arg(who, HttpClient::loggableUrl(url)));
  FailureAlert::show(LocalizedTexts::text(QStringLiteral("link not available title")),
                     LocalizedTexts::text(QStringLiteral("link refused text")));
}
