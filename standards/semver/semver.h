// Semantic versions (https://semver.org/spec/v2.0.0.html): parsing, the text form, and the orders.
//
//   auto version = semver::parse("1.0.0-rc.1+build.5");          // callers strip a leading "v"
//   if (semver::compare_precedence(*offered, current) > 0) ...   // semver precedence, build ignored
//   if (semver::compare_with_build(*offered, current) > 0) ...   // precedence, then build metadata
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "standards/base/result.h"

namespace semver {

// A parsed version. Identifiers are kept as written; a pre-release identifier of digits only is
// numeric (and has no leading zero), any other is alphanumeric.
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;
  std::vector<std::string> build;

  // The text form: "MAJOR.MINOR.PATCH", then "-" and the pre-release identifiers joined by ".",
  // then "+" and the build identifiers joined by "."; parse(v.to_string()) == v.
  [[nodiscard]] std::string to_string() const;

  // Equal in every part, build metadata included.
  friend bool operator==(const Version&, const Version&) = default;
};

// Parses the whole of `text` as a version. Refuses what semver 2.0.0 refuses: a missing or empty
// part, a leading zero in a numeric part or numeric pre-release identifier, an empty identifier, a
// character outside [0-9A-Za-z-] in an identifier, a number beyond 2^64 - 1, and anything after the
// version (whitespace included). The error names the first fault and its 0-based position.
[[nodiscard]] quillora::Result<Version> parse(std::string_view text);

// Precedence by semver 2.0.0, section 11: major, minor and patch numerically, then the pre-release
// (a version without one is greater; identifiers left to right, numeric ones numerically and below
// alphanumeric ones, alphanumeric ones by ASCII order, a shorter list smaller when it is a prefix).
// Build metadata is ignored, so versions that differ only in it are equivalent.
[[nodiscard]] std::weak_ordering compare_precedence(const Version& a, const Version& b);

// The update order: precedence as above; when that is equal, the build metadata decides: none is
// smaller than any, otherwise identifiers are compared as pre-release identifiers are. A total
// order that agrees with ==.
[[nodiscard]] std::strong_ordering compare_with_build(const Version& a, const Version& b);

}  // namespace semver
