#include "standards/rfc3339/rfc3339.h"

#include <optional>

#include <fmt/format.h>

namespace rfc3339 {
namespace {

using quillora::Error;
using quillora::Result;

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// https://www.rfc-editor.org/rfc/rfc3339#section-5.7: the last day of each month.
int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

// Reads the text left to right. The first fault is kept and every later read does nothing, so a
// caller reads the whole form and looks at the error once.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // `count` digits as a number within [low, high], named `what` in the error.
  int number(std::size_t count, int low, int high, std::string_view what) {
    if (error_) return 0;
    const auto start = position_;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i, ++position_) {
      if (!at_digit()) {
        missing(what);
        return 0;
      }
      value = value * 10 + (text_[position_] - '0');
    }
    if (value < low || value > high) fault_at(start, fmt::format("{} out of range", what));
    return value;
  }

  // The character `expected`, in either case when `any_case`; `what` names it in the error.
  void literal(char expected, std::string_view what, bool any_case = false) {
    if (error_) return;
    if (at(expected) || (any_case && at(static_cast<char>(expected | 0x20)))) {
      ++position_;
      return;
    }
    missing(what);
  }

  // Takes `c` when it comes next.
  bool take(char c) {
    if (error_ || !at(c)) return false;
    ++position_;
    return true;
  }
  [[nodiscard]] bool at_digit() const { return !at_end() && text_[position_] >= '0' && text_[position_] <= '9'; }
  [[nodiscard]] int take_digit() { return text_[position_++] - '0'; }
  [[nodiscard]] bool at_end() const { return position_ >= text_.size(); }

  // `what` is not what comes next (or nothing does).
  void missing(std::string_view what) {
    fault_at(position_, at_end() ? fmt::format("premature end of input: {} expected", what)
                                 : fmt::format("invalid {}: unexpected character", what));
  }
  void fault_at(std::size_t position, std::string message) {
    if (!error_) error_ = Error{fmt::format("{} at {}", message, position)};
  }
  [[nodiscard]] const std::optional<Error>& error() const { return error_; }
  [[nodiscard]] std::size_t position() const { return position_; }

 private:
  [[nodiscard]] bool at(char c) const { return !at_end() && text_[position_] == c; }

  std::string_view text_;
  std::size_t position_ = 0;
  std::optional<Error> error_;
};

}  // namespace

Result<DateTime> parse(std::string_view text) {
  Reader in(text);
  DateTime out;
  // full-date = date-fullyear "-" date-month "-" date-mday
  out.year = in.number(4, 0, 9999, "year");
  in.literal('-', "date separator");
  out.month = in.number(2, 1, 12, "month");
  in.literal('-', "date separator");
  const auto day_start = in.position();
  out.day = in.number(2, 1, 31, "day");
  if (!in.error() && out.day > days_in_month(out.year, out.month)) in.fault_at(day_start, "day out of range");
  in.literal('T', "date and time separator", true);
  // partial-time = time-hour ":" time-minute ":" time-second [time-secfrac]
  out.hour = in.number(2, 0, 23, "hour");
  in.literal(':', "time separator");
  out.minute = in.number(2, 0, 59, "minute");
  in.literal(':', "time separator");
  out.second = in.number(2, 0, 60, "second");
  if (in.take('.')) {
    if (!in.at_digit()) in.missing("fraction of a second");
    for (std::uint32_t scale = 100'000'000; !in.error() && in.at_digit(); scale /= 10)
      out.nanosecond += static_cast<std::uint32_t>(in.take_digit()) * scale;
  }
  // time-offset = "Z" / time-numoffset; time-numoffset = ("+" / "-") time-hour ":" time-minute
  if (in.take('Z') || in.take('z')) {
  } else if (const bool east = in.take('+'); east || in.take('-')) {
    const int hours = in.number(2, 0, 23, "offset hour");
    in.literal(':', "offset separator");
    const int minutes = in.number(2, 0, 59, "offset minute");
    out.offset_minutes = (east ? 1 : -1) * (hours * 60 + minutes);
  } else {
    in.missing("offset");
  }
  if (!in.error() && !in.at_end()) in.fault_at(in.position(), "trailing input");
  if (in.error()) return std::unexpected(*in.error());
  return out;
}

std::string format(const DateTime& d) {
  auto text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", d.year, d.month, d.day, d.hour, d.minute, d.second);
  if (d.nanosecond != 0) {
    auto fraction = fmt::format("{:09}", d.nanosecond);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    text += "." + fraction;
  }
  if (d.offset_minutes == 0) return text + "Z";
  const int magnitude = d.offset_minutes < 0 ? -d.offset_minutes : d.offset_minutes;
  return text + fmt::format("{}{:02}:{:02}", d.offset_minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
}

}  // namespace rfc3339
