// Numbers from outside as a table: each lands in the caller's range or is refused,
// never converted out of range (which the sanitized build would report).
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/OutsideNumber.h"

namespace {

constexpr qint64 kInt64Max = std::numeric_limits<qint64>::max();
constexpr qint64 kInt64Min = std::numeric_limits<qint64>::min();

TEST(OutsideNumberTest, IntegersAreTruncatedAndKeptWithinTheirRange) {
  struct Case {
    double value;
    qint64 min, max;
    std::optional<qint64> expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {2.9, 0, 10, 2},
      {-2.9, -10, 10, -2},
      {10.0, 0, 10, 10},
      {10.5, 0, 10, 10},  // the whole part is what counts
      {11.0, 0, 10, std::nullopt},
      {-2147483648.0, 0, INT_MAX, std::nullopt},
      {-2147483648.0, INT_MIN, INT_MAX, INT_MIN},
      {1e300, INT_MIN, INT_MAX, std::nullopt},
      {1e300, kInt64Min, kInt64Max, std::nullopt},
      {-1e300, kInt64Min, kInt64Max, std::nullopt},
      {9223372036854775808.0, 0, kInt64Max, std::nullopt},  // 2^63: the bound rounds up to it as a double
      {-9223372036854775808.0, kInt64Min, 0, kInt64Min},
      {inf, kInt64Min, kInt64Max, std::nullopt},
      {std::nan(""), kInt64Min, kInt64Max, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OutsideNumber::integer(c.value, c.min, c.max), c.expected) << c.value << " in " << c.min << ".." << c.max;
  }
}

TEST(OutsideNumberTest, JsonValuesAreNumbersInRangeOrNothing) {
  const QJsonObject document = QJsonDocument::fromJson(R"({"exact": 9007199254740993, "big": 9223372036854775807,
      "half": 0.5, "text": "12", "yes": true, "nothing": null, "minus": -2147483648})").object();
  EXPECT_EQ(OutsideNumber::integer(document.value("exact"), 0, kInt64Max), 9007199254740993LL);  // beyond 2^53, exact
  EXPECT_EQ(OutsideNumber::integer(document.value("big"), 0, kInt64Max), kInt64Max);
  EXPECT_EQ(OutsideNumber::integer(document.value("big"), 0, INT_MAX), std::nullopt);
  EXPECT_EQ(OutsideNumber::integer(document.value("minus"), 0, INT_MAX), std::nullopt);
  EXPECT_EQ(OutsideNumber::integer(document.value("half"), 0, 1), 0);
  for (const char* key : {"text", "yes", "nothing", "absent"}) {
    EXPECT_EQ(OutsideNumber::integer(document.value(key), kInt64Min, kInt64Max), std::nullopt) << key;
    EXPECT_EQ(OutsideNumber::real(document.value(key), -1e308, 1e308), std::nullopt) << key;
  }
  EXPECT_EQ(OutsideNumber::real(document.value("half"), 0.0, 1.0), 0.5);
  EXPECT_EQ(OutsideNumber::real(document.value("big"), 0.0, 1.0), std::nullopt);
  EXPECT_EQ(OutsideNumber::real(std::numeric_limits<double>::infinity(), -1e308, 1e308), std::nullopt);
}

}  // namespace
