#include "platform/share/TweetComposer.h"

#include "platform/share/UrlOpener.h"

QUrl TweetComposer::intentUrl(const QString& text) {
  QUrl url(QStringLiteral("https://twitter.com/intent/tweet"));
  // Every reserved character encoded: a bare "+" would reach the page as a space.
  url.setQuery(QStringLiteral("text=") + QString::fromLatin1(QUrl::toPercentEncoding(text)), QUrl::StrictMode);
  return url;
}

bool TweetComposer::compose(const QString& text, ToolReport report) {
  return UrlOpener::shared().openURL(intentUrl(text), std::move(report));
}
