// Internet date-times (RFC 3339, section 5.6): parsing the "date-time" form and writing it again.
//
//   auto date = rfc3339::parse("2024-05-01T12:30:00.250+02:00");   // Result<DateTime>
//   rfc3339::format(*date);                                         // "2024-05-01T12:30:00.25+02:00"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "standards/base/result.h"

namespace rfc3339 {

// A date-time as written: local date and time with the offset from UTC that it was given in.
struct DateTime {
  int year = 0;    // 0 to 9999
  int month = 1;   // 1 to 12
  int day = 1;     // 1 to the month's last day
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
  int second = 0;  // 0 to 60 (a leap second)
  std::uint32_t nanosecond = 0;
  int offset_minutes = 0;  // east of UTC, -1439 to 1439; "Z" and "-00:00" are 0

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// https://www.rfc-editor.org/rfc/rfc3339#section-5.6 "date-time": full-date "T" full-time, the
// "T" and "Z" in either case. A fraction of a second keeps its first nine digits. The error names
// the first fault and its 0-based position.
[[nodiscard]] quillora::Result<DateTime> parse(std::string_view text);

// The date-time in the same form: "Z" for a zero offset, the fraction without trailing zeros and
// left out when zero.
[[nodiscard]] std::string format(const DateTime& date_time);

}  // namespace rfc3339
