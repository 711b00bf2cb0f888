// Any text either parses into a version whose text form is that text, or is refused; versions
// that parse are ordered consistently.
#include <cstdlib>

#include "standards/semver/semver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto version = semver::parse(text);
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
