#include "core/screens/BrowserLink.h"

#include "core/screens/ToolActivity.h"
#include "platform/LocalizedTexts.h"
#include "platform/share/UrlOpener.h"

void BrowserLink::open(const QUrl& url, QWidget* control) {
  ToolActivity::run(QStringLiteral("link ") + url.toString(), control,
                    LocalizedTexts::text(QStringLiteral("tool opening in browser")),
                    LocalizedTexts::text(QStringLiteral("link not available title")),
                    [url](ToolReport report) { UrlOpener::shared().openURL(url, std::move(report)); });
}
