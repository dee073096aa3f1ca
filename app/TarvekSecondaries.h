// The sibling effects the fattening host chains, one entry per filter option. Each
// entry says how to make the effect and drive it inside the host; the host decides
// where in its passes it runs (TarvekTransformation). A new sibling effect plugs in
// by adding its entry here.
#pragma once

#include <cstdint>
#include <map>

#include "app/TarvekTransformation.h"

class TarvekSecondaries {
 public:
  static std::map<int32_t, TarvekSecondary> builtIn();
};
