// Tells the user about another version than the installed one: at most once a day
// it fetches the maker's update notice ("/data/update_alert/iphone/tarvek.json",
// not cached) and, when the notice is enabled and announces a version that differs
// from the installed one and was not announced before, shows its texts (in the
// user's language, else English, cut to lengths an alert can show) with a button
// that opens its link in the browser. The version counts as announced once its alert
// is in front of the user.
// Create it with std::make_shared: it keeps itself alive while its download or its
// alert is pending. Main thread only.
#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>

#include "core/promo/DailyDocument.h"
#include "core/promo/DocumentShape.h"
#include "platform/ui/AlertViewDelegate.h"

class UpdateAlert : public AlertViewDelegate, public std::enable_shared_from_this<UpdateAlert> {
 public:
  static constexpr const char* kUpdateAlertLastRefresh = "updateAlertLastRefresh";
  static constexpr const char* kLastUpdateAlertShown = "lastUpdateAlertShown";
  static constexpr const char* kDocumentPath = "/data/update_alert/iphone/tarvek.json";
  // Longest texts taken from the document.
  static constexpr int kMaxTitleLength = 120;
  static constexpr int kMaxMessageLength = 1000;
  static constexpr int kMaxButtonTitleLength = 40;

  UpdateAlert();

  const QString& buttonURL() const { return buttonURL_; }

  // Refreshes when the last download started more than a day ago (or never).
  void check();
  void refresh();
  void saveDateDownload() { document_.saveDateDownload(); }
  // The notice's daily cycle (it has no cache).
  DailyDocument& document() { return document_; }
  // Shows the notice's alert when it is enabled and announces a version that is
  // neither the installed one nor one announced before.
  void showNotice(const QJsonObject& notice);
  void didPresentAlertView(AlertView* alertView) override;
  void alertView(AlertView* alertView, int clickedButtonAtIndex) override;

  // What an update notice must look like to be read.
  static const DocumentShape& documentShape();
  // The texts object for the user's first preferred language, else "en".
  static QJsonObject textsFor(const QJsonObject& document);

 private:
  DailyDocument document_;
  QString buttonURL_;
  QString announcedVersion_;
};
