// File permissions that hold back the test itself. Run as the superuser (as CI runs),
// permissions bind nobody; there the test runs again in a child without the rights to
// override them (setpriv drops them from the capability bounding set), so a test of a
// file or folder the program may not read or write checks the real refusal on any
// machine:
//
//   if (FileRightsHold::rerunWithoutOverride()) return;
//   ... chmod, then expect the refusal ...
#pragma once

#include <QProcess>
#include <unistd.h>

#include "TestRerun.h"

namespace FileRightsHold {

inline constexpr const char* kChildVariable = "TARVEK_TEST_WITHOUT_OVERRIDE";

// In the parent, when the test runs with rights that ignore permissions: runs it in a
// child without them, reports how it went and answers true (the caller returns).
// Otherwise false: permissions already hold here, the test goes on.
inline bool rerunWithoutOverride() {
  if (TestRerun::isChild(kChildVariable) || geteuid() != 0) return false;
  TestRerun::runCurrentTestIn({QStringLiteral("setpriv"), QStringLiteral("--inh-caps=-all"),
                               QStringLiteral("--bounding-set=-dac_override,-dac_read_search"), QStringLiteral("--")},
                              kChildVariable);
  return true;
}

}  // namespace FileRightsHold
