// Shows, once per version, the localized message about what the version brings: the
// alert appears when the application's version is the one the texts speak of
// ("what's new for app version") and it was not shown for it yet. Main thread only.
#pragma once

class WhatsNew {
 public:
  static constexpr const char* kLastWhatsNewShown = "lastWhatsNewShown";

  void check();
  void showMessage();
};
