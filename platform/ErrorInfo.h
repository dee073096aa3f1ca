// An error as a platform service reports it: a domain, a code that means something
// within that domain, and texts for people. A screen shows both texts as they are
// (the description says what failed, the failure reason why), so they hold plain
// words from the string table; a path or a system's message is logged where the
// error is made and does not belong here.
#pragma once

#include <QString>

struct ErrorInfo {
  QString domain;
  int code = 0;
  QString localizedDescription;
  QString localizedFailureReason;
};
