// An error as a platform service reports it: a domain, a code that means something
// within that domain, and texts for people.
#pragma once

#include <QString>

struct ErrorInfo {
  QString domain;
  int code = 0;
  QString localizedDescription;
  QString localizedFailureReason;
};
