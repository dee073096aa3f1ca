#include "app/TarvekSecondaries.h"

std::map<int32_t, TarvekSecondary> TarvekSecondaries::builtIn() {
  std::map<int32_t, TarvekSecondary> table;
  return table;
}
