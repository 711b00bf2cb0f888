// Any bytes: the text before the first newline is a URL pattern (as a constructor string, and as a
// pathname of an init record), the rest a URL to match. Nothing may crash, hang or read out of
// bounds, and a pattern's normalized texts must compile again into the same pattern.
#include <cstdlib>

#include "standards/url_pattern/url_pattern.h"

namespace {

void check_round_trip(const url_pattern::URLPattern& pattern) {
  url_pattern::Init init;
  init.protocol = pattern.protocol();
  init.username = pattern.username();
  init.password = pattern.password();
  init.hostname = pattern.hostname();
  init.port = pattern.port();
  init.pathname = pattern.pathname();
  init.search = pattern.search();
  init.hash = pattern.hash();
  const auto again = url_pattern::URLPattern::create(init);
  if (!again) std::abort();
  for (const auto name : url_pattern::component_names) {
    if (again->pattern_text(name) != pattern.pattern_text(name)) std::abort();
  }
}

void exercise(const url_pattern::URLPattern& pattern, std::string_view input) {
  const bool tested = pattern.test(input);
  if (pattern.exec(input).has_value() != tested) std::abort();
  (void)pattern.exec(url_pattern::Init{.pathname = std::string(input)});
  check_round_trip(pattern);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = text.find('\n');
  const std::string_view pattern_text = text.substr(0, newline);
  const std::string_view input = newline == std::string_view::npos ? "" : text.substr(newline + 1);
  if (const auto pattern = url_pattern::URLPattern::create(pattern_text)) exercise(*pattern, input);
  if (const auto pattern = url_pattern::URLPattern::create(url_pattern::Init{.pathname = std::string(pattern_text)})) {
    exercise(*pattern, input);
  }
  return 0;
}
