// Any text either parses into a version whose text form is that text, or is refused; short texts
// are accepted exactly when the regular expression of semver 2.0.0 (semver.org, FAQ) accepts them
// and their three numbers fit in 64 bits. Versions that parse are ordered consistently.
#include <cstdlib>
// g++ 12 warns falsely inside <regex> when optimising with sanitizers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

#include "standards/semver/semver.h"

namespace {

const std::regex& semver_regex() {
  static const std::regex regex(
      R"(^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*))"
      R"((?:-((?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*)(?:\.(?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*))*))?)"
      R"((?:\+([0-9a-zA-Z-]+(?:\.[0-9a-zA-Z-]+)*))?$)");
  return regex;
}

// Whether a run of decimal digits without leading zero stands for a value below 2^64.
bool fits(const std::string& digits) {
  constexpr std::string_view max = "18446744073709551615";
  return digits.size() < max.size() || (digits.size() == max.size() && digits <= max);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto version = semver::parse(text);
  // std::regex recurses per character, so only short texts are checked against it.
  if (size <= 256) {
    std::match_results<std::string_view::const_iterator> match;
    const bool accepted = std::regex_match(text.begin(), text.end(), match, semver_regex()) && fits(match[1].str()) &&
                          fits(match[2].str()) && fits(match[3].str());
    if (accepted != version.has_value()) std::abort();
  }
  if (!version) return 0;
  if (version->to_string() != text) std::abort();
  if (semver::compare_with_build(*version, *version) != 0) std::abort();
  // Against a fixed version, the two orders agree wherever precedence decides.
  static const semver::Version reference = semver::parse("1.0.0-rc.1+build.5").value();
  const auto precedence = semver::compare_precedence(*version, reference);
  const auto full = semver::compare_with_build(*version, reference);
  if (precedence != 0 && (precedence < 0) != (full < 0)) std::abort();
  if ((full == 0) != (*version == reference)) std::abort();
  return 0;
}
