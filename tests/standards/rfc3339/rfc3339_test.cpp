/*
 * Checks the RFC 3339 parser and formatter against two tables. Accepted texts must give the
 * expected fields and then the expected normal form; refused texts must give the exact message,
 * which ends with the zero-based position of the fault.
 */
#include "standards/rfc3339/rfc3339.h"

#include <gtest/gtest.h>

namespace {

TEST(Rfc3339, ReadsEveryPartAndWritesTheSameInstantInItsOwnOffset) {
  // The last two numbers of each expected value are nanoseconds and the offset in minutes: ".52"
  // is 520'000'000 and "-08:00" is -480. The written form differs from the input where the
  // formatter normalises: small t and z become capitals, trailing zeros of the fraction go,
  // "-00:00" becomes "Z", and a tenth fraction digit is cut off, not rounded.
  const struct {
    std::string_view text;
    rfc3339::DateTime expected;
    std::string_view written;
  } cases[] = {
      {"2024-05-01T12:30:00Z", {2024, 5, 1, 12, 30, 0, 0, 0}, "2024-05-01T12:30:00Z"},
      {"2024-05-01t12:30:00z", {2024, 5, 1, 12, 30, 0, 0, 0}, "2024-05-01T12:30:00Z"},
      {"1985-04-12T23:20:50.52Z", {1985, 4, 12, 23, 20, 50, 520'000'000, 0}, "1985-04-12T23:20:50.52Z"},
      {"1996-12-19T16:39:57-08:00", {1996, 12, 19, 16, 39, 57, 0, -480}, "1996-12-19T16:39:57-08:00"},
      {"1990-12-31T23:59:60Z", {1990, 12, 31, 23, 59, 60, 0, 0}, "1990-12-31T23:59:60Z"},
      {"1937-01-01T12:00:27.87+00:20", {1937, 1, 1, 12, 0, 27, 870'000'000, 20}, "1937-01-01T12:00:27.87+00:20"},
      {"2020-02-29T00:00:00.000000000-00:00", {2020, 2, 29, 0, 0, 0, 0, 0}, "2020-02-29T00:00:00Z"},
      {"2000-01-01T00:00:00.1234567891+14:00", {2000, 1, 1, 0, 0, 0, 123'456'789, 840}, "2000-01-01T00:00:00.123456789+14:00"},
  };
  for (const auto& [text, expected, written] : cases) {
    const auto parsed = rfc3339::parse(text);
    // Stops the test here, because the next lines dereference the result.
    ASSERT_TRUE(parsed) << text << ": " << parsed.error().message;
    EXPECT_EQ(*parsed, expected) << text;
    EXPECT_EQ(rfc3339::format(*parsed), written) << text;
  }
}

TEST(Rfc3339, RefusesWhatIsNoDateTimeNamingTheFaultAndPosition) {
  // A value out of range is reported at the start of its field (day at 8, hour at 11), an
  // unexpected character at its own place, and a premature end at the length of the text.
  // "2024-13-01" also lacks a time, but the month is reported because it comes first. Second 61 is
  // refused, while the table above accepts the leap second 60.
  const struct {
    std::string_view text;
    std::string_view message;
  } cases[] = {
      {"2024-13-01", "month out of range at 5"},
      {"2024-12-01", "premature end of input: date and time separator expected at 10"},
      {"2023-02-29T00:00:00Z", "day out of range at 8"},
      {"2024-04-31T00:00:00Z", "day out of range at 8"},
      {"2024-04-30 00:00:00Z", "invalid date and time separator: unexpected character at 10"},
      {"2024-04-30T24:00:00Z", "hour out of range at 11"},
      {"2024-04-30T12:00:61Z", "second out of range at 17"},
      {"2024-04-30T12:00:00", "premature end of input: offset expected at 19"},
      {"2024-04-30T12:00:00.Z", "invalid fraction of a second: unexpected character at 20"},
      {"2024-04-30T12:00:00+0100", "invalid offset separator: unexpected character at 22"},
      {"2024-04-30T12:00:00Z ", "trailing input at 20"},
      {"24-04-30T12:00:00Z", "invalid year: unexpected character at 2"},
      {"", "premature end of input: year expected at 0"},
  };
  for (const auto& [text, message] : cases) {
    const auto parsed = rfc3339::parse(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error().message, message) << text;
  }
}

}  // namespace
