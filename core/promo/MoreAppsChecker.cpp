#include "core/promo/MoreAppsChecker.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>
#include <algorithm>
#include <cfloat>

#include "core/promo/DailyDocument.h"
#include "platform/DeviceModel.h"
#include "platform/DeviceProfile.h"
#include "platform/MainThread.h"
#include "platform/OutsideNumber.h"
#include "platform/UserDefaults.h"
#include "platform/net/ImageDownloadCache.h"
#include "platform/net/LinkPolicy.h"
#include "platform/share/UrlOpener.h"

namespace {
// Every character but the unreserved ones (and those in `keep`) as %XX of its UTF-8.
QString escaped(const QString& value, const QByteArray& keep = {}) {
  return QString::fromLatin1(QUrl::toPercentEncoding(value, keep));
}
}  // namespace

MoreAppsChecker::MoreAppsChecker()
    : document_(QStringLiteral("more apps"), QString::fromLatin1(kLastAppListUpload), documentShape(),
                QStringLiteral("MoreApps"), QStringLiteral("appList.json")) {}

MoreAppsChecker::~MoreAppsChecker() = default;

const DocumentShape& MoreAppsChecker::documentShape() {
  using Kind = DocumentShape::Kind;
  static const DocumentShape shape = [] {
    DocumentShape app;
    for (const char* key : {"icon", "urlScheme", "name", "itunesLink"}) app.field(QLatin1String(key), Kind::String);
    app.field(QStringLiteral("new"), Kind::Bool).field(QStringLiteral("free"), Kind::Bool);
    DocumentShape list;
    list.field(QStringLiteral("enabled"), Kind::Bool).arrayOf(QStringLiteral("apps"), app, kMaxApps);
    // A colour of any other length than three is read as no colour.
    for (const char* key : {"newColorStart", "newColorEnd", "newTextColor", "freeColorStart", "freeColorEnd", "freeTextColor"})
      list.field(QLatin1String(key), Kind::Array);
    list.field(QStringLiteral("newShadowOpacity"), Kind::Number).field(QStringLiteral("freeShadowOpacity"), Kind::Number);
    return list;
  }();
  return shape;
}

QUrl MoreAppsChecker::requestUrl() {
  const bool notFirst = UserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(kNotFirstMoreAppsLoad));
  const DeviceProfile device = DeviceProfile::current();
  const QStringList items = {
      QStringLiteral("app=") + escaped(QString::fromLatin1(kAppName)),
      QStringLiteral("lang=") + escaped(QLocale::system().name()),
      QStringLiteral("f=%1").arg(notFirst ? 1 : 0),
      QStringLiteral("v=") + escaped(QCoreApplication::applicationVersion()),
      QStringLiteral("p=ios"),
      QStringLiteral("pv=") + escaped(DeviceModel::systemVersion()),
      QStringLiteral("d=") + escaped(DeviceModel::hardwareModel()),
      QStringLiteral("i=%1").arg(device.isTablet() ? 1 : 0),
  };
  QUrl url = DailyDocument::makerUrl(QString::fromLatin1(kDocumentPath));
  url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
  return url;
}

void MoreAppsChecker::check() {
  const auto downloaded = [this](const std::optional<QJsonObject>& answer) {
    if (answer) {
      UserDefaults& defaults = UserDefaults::standardUserDefaults();
      defaults.setBool(true, QString::fromLatin1(kNotFirstMoreAppsLoad));
      defaults.synchronize();
    }
    parse();
  };
  // While a download runs, the cache is parsed as it stands.
  if (document_.isDownloading() || !document_.fetchIfDue(requestUrl(), downloaded)) parse();
}

void MoreAppsChecker::parse() {
  appsDic_ = QJsonObject();
  const std::optional<QJsonObject> document = document_.readCache();
  if (!document) {
    isLoaded_ = false;
    didStopCheck();
    return;
  }
  appsDic_ = *document;
  const bool enabled = appsDic_.value(QStringLiteral("enabled")).toBool();
  QStringList schemes;
  for (const QVariant& entry : apps()) {
    const QVariantMap app = entry.toMap();
    const QUrl icon = iconUrl(app);
    if (icon.isValid()) ImageDownloadCache::shared().prefetch(icon);
    schemes.append(app.value(QStringLiteral("urlScheme")).toString());
  }
  // The listed products are the maker's: their links may launch them.
  LinkPolicy::allowApplicationSchemes(schemes);
  // The desktop answers about schemes in the background: ask early.
  UrlOpener::shared().prepareSchemes(schemes);
  if (enabled) {
    std::weak_ptr<char> alive = alive_;
    MainThread::post([this, alive] {
      if (alive.expired()) return;
      if (MoreAppsCheckerDelegate* d = delegate_.get()) d->moreAppsCheckerDidFinish(this);
    });
  } else {
    didStopCheck();
  }
  isLoaded_ = true;
}

void MoreAppsChecker::didStopCheck() {
  if (MoreAppsCheckerDelegate* d = delegate_.get()) d->moreAppsCheckerDidStop(this);
}

QVariantList MoreAppsChecker::apps() const {
  QVariantList out;
  for (const QJsonValue& value : appsDic_.value(QStringLiteral("apps")).toArray())
    if (value.isObject()) out.append(value.toObject().toVariantMap());
  return out;
}

bool MoreAppsChecker::isInstalled(const QVariantMap& entry) {
  const QUrl url = LinkPolicy::applicationUrl(entry.value(QStringLiteral("urlScheme")).toString());
  return !url.isEmpty() && UrlOpener::shared().canOpenURL(url);
}

QVariantList MoreAppsChecker::getInstalledApps() const {
  QVariantList out;
  for (const QVariant& entry : apps())
    if (isInstalled(entry.toMap())) out.append(entry);
  return out;
}

QVariantList MoreAppsChecker::getNotInstalledApps() const {
  QVariantList out;
  for (const QVariant& entry : apps())
    if (!isInstalled(entry.toMap())) out.append(entry);
  return out;
}

QVariantMap MoreAppsChecker::getAppForUrlScheme(const QString& urlScheme) const {
  if (urlScheme.isNull()) return {};
  for (const QVariant& entry : apps()) {
    const QVariantMap app = entry.toMap();
    const QVariant scheme = app.value(QStringLiteral("urlScheme"));
    if (scheme.typeId() == QMetaType::QString && scheme.toString() == urlScheme) return app;
  }
  return {};
}

bool MoreAppsChecker::haveNewApp() const {
  for (const QVariant& entry : apps()) {
    const QVariantMap app = entry.toMap();
    if (app.value(QStringLiteral("new")).toBool() && !isInstalled(app)) return true;
  }
  return false;
}

bool MoreAppsChecker::isEnabled() const { return appsDic_.value(QStringLiteral("enabled")).toBool(); }

QColor MoreAppsChecker::getColorFromArray(const QJsonValue& value) {
  const QJsonArray components = value.toArray();
  if (!value.isArray() || components.size() != 3) return QColor();
  double rgb[3];
  for (int i = 0; i < 3; ++i) {
    if (!components[i].isDouble()) return QColor();
    // component / 255, kept within the colour's range.
    rgb[i] = std::clamp(components[i].toDouble() / 255.0, 0.0, 1.0);
  }
  return QColor::fromRgbF(rgb[0], rgb[1], rgb[2], 1.0);
}

QColor MoreAppsChecker::colorForKey(const char* key) const {
  return getColorFromArray(appsDic_.value(QLatin1String(key)));
}

QColor MoreAppsChecker::getNewColorStart() const { return colorForKey("newColorStart"); }
QColor MoreAppsChecker::getNewColorEnd() const { return colorForKey("newColorEnd"); }
QColor MoreAppsChecker::getNewTextColor() const { return colorForKey("newTextColor"); }
QColor MoreAppsChecker::getFreeColorStart() const { return colorForKey("freeColorStart"); }
QColor MoreAppsChecker::getFreeColorEnd() const { return colorForKey("freeColorEnd"); }
QColor MoreAppsChecker::getFreeTextColor() const { return colorForKey("freeTextColor"); }

float MoreAppsChecker::opacityForKey(const char* key) const {
  // An opacity beyond 0 ... 1 is taken at the nearer end.
  const std::optional<double> value = OutsideNumber::real(appsDic_.value(QLatin1String(key)), -DBL_MAX, DBL_MAX);
  return static_cast<float>(std::clamp(value.value_or(0.0), 0.0, 1.0));
}

float MoreAppsChecker::getNewShadowOpacity() const { return opacityForKey("newShadowOpacity"); }
float MoreAppsChecker::getFreeShadowOpacity() const { return opacityForKey("freeShadowOpacity"); }

QUrl MoreAppsChecker::iconUrl(const QVariantMap& entry) {
  const QVariant iconValue = entry.value(QStringLiteral("icon"));
  if (iconValue.typeId() != QMetaType::QString || iconValue.toString().isEmpty()) return QUrl();
  QString name = iconValue.toString();
  const float scale = DeviceProfile::current().scale;
  if (scale > 1.0f) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    name = base + QStringLiteral("@2x.") + extension;
  }
  // One path segment: a name cannot reach outside the icons folder or add a query.
  const QString server = DailyDocument::makerUrl(QString::fromLatin1(kIconsPath)).toString(QUrl::FullyEncoded);
  return QUrl(server + QLatin1Char('/') + escaped(name, "@"), QUrl::StrictMode);
}
