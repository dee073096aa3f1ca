// Names for the cases of parameterised tests, so that a failing case says which it
// is ("phone_tall", "result_at_1_2_s") rather than its index and raw bytes. Test
// names take letters, digits and underscores only: every run of other characters
// becomes one underscore.
#pragma once

#include <cctype>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

inline std::string caseName(const std::string& text) {
  std::string name;
  bool gap = false;
  for (unsigned char c : text) {
    if (std::isalnum(c)) {
      if (gap && !name.empty()) name += '_';
      name += static_cast<char>(c);
      gap = false;
    } else {
      gap = true;
    }
  }
  return name.empty() ? std::string("case") : name;
}

// Joins the pieces of a description with spaces: caseName turns them into one name.
template <class... Parts>
std::string describe(const Parts&... parts) {
  std::ostringstream out;
  ((out << parts << ' '), ...);
  return out.str();
}

// The name generator of INSTANTIATE_TEST_SUITE_P for a description of the case.
template <class Describe>
auto namedBy(Describe describeCase) {
  return [describeCase](const auto& info) { return caseName(describeCase(info.param)); };
}
