#include "base/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace base {
namespace {

// 18446744073709551615
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

struct Case {
  std::string_view text;
  std::uint64_t max;
  std::optional<std::uint64_t> value;
};

TEST(ParseDecimal, AcceptsUpToTheBoundAndNothingBeyond) {
  const Case cases[] = {
      {"0", 0, 0},
      {"00", 0, 0},
      {"1", 0, std::nullopt},
      {"+255", 255, 255},
      {"0255", 255, 255},
      {"256", 255, std::nullopt},
      {"4294967295", 0xFFFF'FFFFu, 0xFFFF'FFFFu},
      {"4294967296", 0xFFFF'FFFFu, std::nullopt},
      // The widest bound: its own value, with leading zeros too, then one more.
      {"18446744073709551615", kU64Max, kU64Max},
      {"0000018446744073709551615", kU64Max, kU64Max},
      {"18446744073709551616", kU64Max, std::nullopt},
      // Numbers that wrap round 2^64 to something small: 2^64 + 1, 2^65, 10 * (2^64 - 1), and a
      // number of many digits.
      {"18446744073709551617", kU64Max, std::nullopt},
      {"36893488147419103232", kU64Max, std::nullopt},
      {"184467440737095516150", kU64Max, std::nullopt},
      {"99999999999999999999999999999999999999", kU64Max, std::nullopt},
      // A bound whose last digit is not 9: the last digit alone decides.
      {"18446744073709551610", kU64Max - 5, kU64Max - 5},
      {"18446744073709551611", kU64Max - 5, std::nullopt},
      // Not a number at all.
      {"", kU64Max, std::nullopt},
      {"+", kU64Max, std::nullopt},
      {"-1", kU64Max, std::nullopt},
      {"++1", kU64Max, std::nullopt},
      {" 1", kU64Max, std::nullopt},
      {"1 ", kU64Max, std::nullopt},
      {"0x10", kU64Max, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_decimal(c.text, c.max), c.value) << c.text << " max " << c.max;
  }
}

}  // namespace
}  // namespace base
