#include "standards/url_pattern/url_pattern.h"

namespace url_pattern {

std::string_view to_string(ComponentName name) {
  static constexpr std::array<std::string_view, 8> names = {"protocol", "username", "password", "hostname",
                                                            "port",     "pathname", "search",   "hash"};
  return names[static_cast<std::size_t>(name)];
}

const ComponentResult& MatchResult::operator[](ComponentName name) const {
  switch (name) {
    case ComponentName::protocol: return protocol;
    case ComponentName::username: return username;
    case ComponentName::password: return password;
    case ComponentName::hostname: return hostname;
    case ComponentName::port: return port;
    case ComponentName::pathname: return pathname;
    case ComponentName::search: return search;
    case ComponentName::hash: break;
  }
  return hash;
}

quillora::Result<URLPattern> URLPattern::create(std::string_view, Options) { return quillora::fail("not implemented yet"); }
quillora::Result<URLPattern> URLPattern::create(std::string_view, std::string_view, Options) {
  return quillora::fail("not implemented yet");
}
quillora::Result<URLPattern> URLPattern::create(const Init&, Options) { return quillora::fail("not implemented yet"); }
bool URLPattern::test(std::string_view input, std::optional<std::string_view> base_url) const {
  return exec(input, base_url).has_value();
}
bool URLPattern::test(const Init& input) const { return exec(input).has_value(); }
bool URLPattern::test(const url::URL& input) const { return exec(input).has_value(); }
std::optional<MatchResult> URLPattern::exec(std::string_view, std::optional<std::string_view>) const { return {}; }
std::optional<MatchResult> URLPattern::exec(const Init&) const { return {}; }
std::optional<MatchResult> URLPattern::exec(const url::URL&) const { return {}; }
bool URLPattern::has_regexp_groups() const {
  for (const auto& component : components_) {
    if (component.has_regexp_groups) return true;
  }
  return false;
}
std::optional<MatchResult> URLPattern::match(const std::array<std::string, 8>&, bool) const { return {}; }

}  // namespace url_pattern
