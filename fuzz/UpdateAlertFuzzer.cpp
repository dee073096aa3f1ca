// Reads arbitrary bytes as the maker's update notice, as the home screen's update
// check does with a download's answer: the notice judged, the version compared, the
// texts chosen for the user's language and the alert made, and its link button
// pressed (the link through the link policy). The alert comes in front of a real
// (offscreen) window, so its long or odd texts are laid out too. Besides the
// sanitizers' findings, a notice that announces a version but is not remembered as
// told once its alert is in front is a failure.
#include <cstdint>
#include <cstdlib>

#include "PromotionFuzzSetting.h"
#include "core/promo/DailyDocument.h"
#include "core/promo/UpdateAlert.h"
#include "platform/UserDefaults.h"
#include "platform/net/HttpResponse.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AppWindow.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  PromotionFuzzSetting::install(argc, argv);
  return 0;
}

namespace {
// Closes every alert of the window, those the last input's link brought too (the
// offline desktop opens nothing, which is said), so that each input starts alone.
void closeAlerts() {
  for (int round = 0; round < 8; ++round) {
    const QList<AlertView*> alerts = AppWindow::keyWindow()->findChildren<AlertView*>();
    if (alerts.isEmpty()) return;
    for (AlertView* alert : alerts) alert->dismissWithClickedButtonIndex(0, false);
    PromotionFuzzSetting::settle();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  const QString shownKey = QString::fromLatin1(UpdateAlert::kLastUpdateAlertShown);
  defaults.removeObjectForKey(shownKey);
  // A window of its own for each input: one kept to the end of the process would go
  // after the parts of Qt it needs.
  AppWindow window;
  window.makeKeyAndVisible();

  HttpResponse answer;
  answer.statusCode = 200;
  answer.body = bytes;
  auto alert = std::make_shared<UpdateAlert>();
  const std::optional<QJsonObject> document = alert->document().take(answer);
  if (document) alert->showNotice(*document);
  const bool inFront = !AppWindow::keyWindow()->findChildren<AlertView*>().isEmpty();
  if (inFront && defaults.stringForKey(shownKey).isEmpty()) std::abort();
  alert->alertView(nullptr, 1);
  alert.reset();

  (void)UpdateAlert::textsFor(document.value_or(QJsonObject()));
  PromotionFuzzSetting::settle();
  closeAlerts();
  return 0;
}
