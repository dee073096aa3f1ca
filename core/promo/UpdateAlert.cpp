#include "core/promo/UpdateAlert.h"

#include <QCoreApplication>
#include <QLocale>

#include "core/promo/DailyDocument.h"
#include "core/screens/BrowserLink.h"
#include "platform/LocalizedTexts.h"
#include "platform/UserDefaults.h"
#include "platform/net/LinkPolicy.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/FailureAlert.h"

UpdateAlert::UpdateAlert()
    : document_(QStringLiteral("update alert"), QString::fromLatin1(kUpdateAlertLastRefresh), documentShape()) {}

void UpdateAlert::check() {
  if (document_.isDue()) refresh();
}

void UpdateAlert::refresh() {
  // The callback holds this object until the download ends.
  document_.fetch(DailyDocument::makerUrl(QString::fromLatin1(kDocumentPath)),
                  [self = shared_from_this()](const std::optional<QJsonObject>& notice) {
                    if (notice) self->showNotice(*notice);
                  });
}

const DocumentShape& UpdateAlert::documentShape() {
  using Kind = DocumentShape::Kind;
  // The texts objects are looked up by language; a text of another kind reads as empty.
  static const DocumentShape shape =
      DocumentShape().field(QStringLiteral("enabled"), Kind::Bool).field(QStringLiteral("lastVersion"), Kind::String);
  return shape;
}

QJsonObject UpdateAlert::textsFor(const QJsonObject& document) {
  const QStringList languages = QLocale::system().uiLanguages();
  if (!languages.isEmpty()) {
    // "fr-CA" and "fr_CA" both look for "fr".
    const QString language = languages.first().section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    const QJsonValue texts = document.value(language);
    if (texts.isObject()) return texts.toObject();
  }
  return document.value(QStringLiteral("en")).toObject();
}

void UpdateAlert::showNotice(const QJsonObject& document) {
  const QJsonValue last = document.value(QStringLiteral("lastVersion"));
  if (!last.isString() || !document.value(QStringLiteral("enabled")).toBool()) return;
  const QString lastVersion = last.toString();
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  const QString shownKey = QString::fromLatin1(kLastUpdateAlertShown);
  if (lastVersion == QCoreApplication::applicationVersion() || lastVersion == defaults.stringForKey(shownKey)) return;

  announcedVersion_ = lastVersion;
  const QJsonObject texts = textsFor(document);
  buttonURL_ = texts.value(QStringLiteral("buttonURL")).toString();
  // Texts from the server are cut to what an alert can show.
  auto* alert = new AlertView(FailureAlert::bounded(texts.value(QStringLiteral("messageTitle")).toString(), kMaxTitleLength),
                              FailureAlert::bounded(texts.value(QStringLiteral("message")).toString(), kMaxMessageLength),
                              this, LocalizedTexts::text(QStringLiteral("cancel")),
                              {FailureAlert::bounded(texts.value(QStringLiteral("buttonTitle")).toString(), kMaxButtonTitleLength)});
  // The connection keeps this object until the alert is gone.
  QObject::connect(alert, &QObject::destroyed, [self = shared_from_this()] {});
  alert->show();
}

void UpdateAlert::didPresentAlertView(AlertView*) {
  // Counted as told once the user has it in front, not when it only waits behind
  // another alert: a program that ends meanwhile tells it on a later day.
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setString(announcedVersion_, QString::fromLatin1(kLastUpdateAlertShown));
  defaults.synchronize();
}

void UpdateAlert::alertView(AlertView*, int clickedButtonAtIndex) {
  if (clickedButtonAtIndex == 1) {
    const QUrl url(buttonURL_);
    // A link from the server opens in the browser, and only as a web link.
    if (LinkPolicy::isWebLink(url)) {
      BrowserLink::open(url);
    } else {
      BrowserLink::refused(url, QStringLiteral("UpdateAlert"));
    }
  }
  buttonURL_.clear();
}
