// What the application knows of the maker's other products: the product list
// ("appList.json" in the Library folder "MoreApps"), fetched from the maker's
// server at most once a day, parsed, and asked which products are installed (their
// URL scheme opens), which are new or free, and how the "new" and "free" badges look.
// The more-apps button owns a checker that downloads (check); the filters strip
// and the collection banner only parse the cached list (parse).
// Without a document every query answers empty, false, an invalid colour or 0.
// Main thread only.
#pragma once

#include <QColor>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

#include "core/promo/DailyDocument.h"
#include "core/promo/DocumentShape.h"
#include "core/promo/MoreAppsCheckerDelegate.h"
#include "platform/ui/WeakDelegate.h"

class MoreAppsChecker {
 public:
  static constexpr const char* kLastAppListUpload = "lastAppListUpload";
  static constexpr const char* kNotFirstMoreAppsLoad = "notFirstMoreAppsLoad";
  static constexpr const char* kDocumentPath = "/data/appList-v2.php";
  static constexpr const char* kIconsPath = "/data/icons";
  static constexpr const char* kAppName = "Tarvek";
  // The most products read from a list. Each costs an icon download and a question
  // to the desktop, and the panel shows them four to a row: twelve rows fill a
  // tablet's panel and more, far beyond the maker's products. A list longer than
  // that is no list of products, and the work it would start grows with it.
  static constexpr qsizetype kMaxApps = 48;

  MoreAppsChecker();
  // A download still running is dropped.
  ~MoreAppsChecker();
  MoreAppsChecker(const MoreAppsChecker&) = delete;
  MoreAppsChecker& operator=(const MoreAppsChecker&) = delete;

  MoreAppsCheckerDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(MoreAppsCheckerDelegate* delegate) { delegate_.reset(delegate); }
  bool isLoading() const { return document_.isDownloading(); }
  bool isLoaded() const { return isLoaded_; }
  void setIsLoaded(bool loaded) { isLoaded_ = loaded; }

  // Downloads the list when the last download started more than a day ago and none
  // runs now; otherwise parses the cache at once.
  void check();
  // Reads the cache, prefetches the icons and tells the delegate: finish (on a later
  // turn of the main loop) for an enabled list, stop (at once) otherwise.
  void parse();
  QString getJsonUrl() const { return document_.cachePath(); }
  void saveDateDownload() { document_.saveDateDownload(); }
  // The product list's daily cycle and cache.
  DailyDocument& document() { return document_; }

  // Entries in document order, by the installed test.
  QVariantList getInstalledApps() const;
  QVariantList getNotInstalledApps() const;
  // The first entry whose "urlScheme" is exactly `urlScheme`; empty when none.
  QVariantMap getAppForUrlScheme(const QString& urlScheme) const;
  // Some entry is "new" and not installed.
  bool haveNewApp() const;
  bool isEnabled() const;
  QColor getNewColorStart() const;
  QColor getNewColorEnd() const;
  QColor getNewTextColor() const;
  QColor getFreeColorStart() const;
  QColor getFreeColorEnd() const;
  QColor getFreeTextColor() const;
  float getNewShadowOpacity() const;
  float getFreeShadowOpacity() const;
  void didStopCheck();

  // [r, g, b] of 0-255 as an opaque colour; anything else gives an invalid colour.
  static QColor getColorFromArray(const QJsonValue& value);
  // A product counts as installed when its bare launch URL "scheme://" opens.
  static bool isInstalled(const QVariantMap& entry);
  // The icon's address on the maker's server: "/data/icons/" and the entry's
  // "icon" as one path segment, with "@2x" before its extension on a screen of
  // scale above 1.
  static QUrl iconUrl(const QVariantMap& entry);
  // What a product list must look like to be kept and read.
  static const DocumentShape& documentShape();
  // The list's address with its query (product, language, first load, version,
  // platform, system version, device model, tablet), each value escaped.
  static QUrl requestUrl();

 private:
  QVariantList apps() const;
  QColor colorForKey(const char* key) const;
  float opacityForKey(const char* key) const;

  DailyDocument document_;
  bool isLoaded_ = false;
  QJsonObject appsDic_;
  WeakDelegate<MoreAppsCheckerDelegate> delegate_;
  // Lets a queued finish callback see whether the checker is still there.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};
