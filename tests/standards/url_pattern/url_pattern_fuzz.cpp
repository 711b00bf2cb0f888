// Any bytes: the text before the first newline is a URL pattern (as a constructor string, and as a
// pathname of an init record), the rest a URL to match. Nothing may crash, hang or read out of
// bounds; a pattern's normalized texts, compiled again, must settle; and the quick routes
// (canonicalization, parsing, matching) must agree with the full algorithms.
#include <cstdlib>

#include "standards/url_pattern/canonicalization.h"
#include "standards/url_pattern/quick_routes.h"
#include "standards/url_pattern/unicode.h"
#include "standards/url_pattern/url_pattern.h"

namespace {

// The pattern compiled again from its normalized texts, if they compile. An init record drops one
// ":" after the protocol, "?" before the search and "#" before the hash, which the texts themselves
// may hold; so each gets one more.
std::optional<url_pattern::URLPattern> recompile(const url_pattern::URLPattern& pattern) {
  url_pattern::Init init;
  init.protocol = pattern.protocol() + ":";
  init.username = pattern.username();
  init.password = pattern.password();
  init.hostname = pattern.hostname();
  init.port = pattern.port();
  init.pathname = pattern.pathname();
  init.search = "?" + pattern.search();
  init.hash = "#" + pattern.hash();
  auto again = url_pattern::URLPattern::create(init);
  if (!again) return std::nullopt;
  return std::move(*again);
}

// Normalized texts that compile again no longer change after one more round. They need not
// compile, nor be the same after the first round: fixed text that canonicalizes to nothing leaves
// marks such as "{}*" (no part when read back) or "**?" (no pattern at all); and a port pattern
// such as "80x" canonicalizes to "80" only after the protocol's default port has been looked for,
// so "80" compiled again for "http" gives "".
void check_round_trip(const url_pattern::URLPattern& pattern) {
  const auto once = recompile(pattern);
  if (!once) return;
  const auto twice = recompile(*once);
  if (!twice) return;
  for (const auto name : url_pattern::component_names) {
    if (twice->pattern_text(name) != once->pattern_text(name)) std::abort();
  }
}

// The same pattern compiled and matched through the full algorithms alone.
template <typename Input>
void check_against_full_algorithms(const Input& pattern_input, const url_pattern::URLPattern& pattern,
                                   std::string_view input, url_pattern::Options options = {}) {
  url_pattern::detail::set_quick_routes_enabled(false);
  const auto full = url_pattern::URLPattern::create(pattern_input, options);
  const auto full_result = full ? full->exec(input) : std::nullopt;
  url_pattern::detail::set_quick_routes_enabled(true);
  if (!full) std::abort();
  for (const auto name : url_pattern::component_names) {
    if (full->pattern_text(name) != pattern.pattern_text(name)) std::abort();
  }
  const auto result = pattern.exec(input);
  if (result.has_value() != full_result.has_value()) std::abort();
  if (result) {
    for (const auto name : url_pattern::component_names) {
      if ((*result)[name] != (*full_result)[name]) std::abort();
    }
  }
}

template <typename Input>
void exercise(const Input& pattern_input, const url_pattern::URLPattern& pattern, std::string_view input) {
  const bool tested = pattern.test(input);
  if (pattern.exec(input).has_value() != tested) std::abort();
  (void)pattern.exec(url_pattern::Init{.pathname = std::string(input)});
  check_round_trip(pattern);
  check_against_full_algorithms(pattern_input, pattern, input);
  const url_pattern::Options ignore_case{url_pattern::IgnoreCase::yes};
  if (const auto folding = url_pattern::URLPattern::create(pattern_input, ignore_case)) {
    check_against_full_algorithms(pattern_input, *folding, input, ignore_case);
  }
}

void check_canonicalization(std::string_view value) {
  using namespace url_pattern::detail;
  using Route = quillora::Result<std::string> (*)(std::string_view);
  const std::pair<CanonicalizedComponent, Route> routes[] = {
      {CanonicalizedComponent::protocol, canonicalize_protocol},
      {CanonicalizedComponent::username, canonicalize_username},
      {CanonicalizedComponent::password, canonicalize_password},
      {CanonicalizedComponent::hostname, canonicalize_hostname},
      {CanonicalizedComponent::port, [](std::string_view v) { return canonicalize_port(v); }},
      {CanonicalizedComponent::pathname, canonicalize_pathname},
      {CanonicalizedComponent::opaque_pathname, canonicalize_opaque_pathname},
      {CanonicalizedComponent::search, canonicalize_search},
      {CanonicalizedComponent::hash, canonicalize_hash}};
  for (const auto& [component, route] : routes) {
    if (route(value) != canonicalize_through_url_parser(component, value)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = text.find('\n');
  const std::string_view pattern_text = text.substr(0, newline);
  const std::string_view input = newline == std::string_view::npos ? "" : text.substr(newline + 1);
  check_canonicalization(url_pattern::detail::to_scalar_value_string(pattern_text));
  if (const auto pattern = url_pattern::URLPattern::create(pattern_text)) exercise(pattern_text, *pattern, input);
  const url_pattern::Init init{.pathname = std::string(pattern_text)};
  if (const auto pattern = url_pattern::URLPattern::create(init)) exercise(init, *pattern, input);
  return 0;
}
