#include "standards/url_pattern/url_pattern.h"

#include "standards/url_pattern/canonicalization.h"
#include "standards/url_pattern/init.h"
#include "standards/url_pattern/unicode.h"

namespace url_pattern {
namespace {

using detail::Component;

// https://urlpattern.spec.whatwg.org/#hostname-pattern-is-an-ipv6-address
bool hostname_pattern_is_ipv6_address(std::string_view input) {
  if (input.size() < 2) return false;
  return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

// Web IDL gives scripts' strings to the standard as scalar values; so does every entry point here.
Init to_scalar_values(const Init& init) {
  Init out;
  const auto convert = [](const std::optional<std::string>& value) -> std::optional<std::string> {
    if (!value) return std::nullopt;
    return detail::to_scalar_value_string(*value);
  };
  out.protocol = convert(init.protocol);
  out.username = convert(init.username);
  out.password = convert(init.password);
  out.hostname = convert(init.hostname);
  out.port = convert(init.port);
  out.pathname = convert(init.pathname);
  out.search = convert(init.search);
  out.hash = convert(init.hash);
  out.base_url = convert(init.base_url);
  return out;
}

bool has_line_terminator(std::string_view value) {
  return value.find_first_of("\r\n") != std::string_view::npos || value.find("\xE2\x80\xA8") != std::string_view::npos ||
         value.find("\xE2\x80\xA9") != std::string_view::npos;
}

// https://urlpattern.spec.whatwg.org/#create-a-component-match-result, run on a component's
// value; nullopt when it does not match.
std::optional<ComponentResult> match_component(const Component& component, const std::string& value, bool want_groups) {
  ComponentResult result;
  switch (component.shortcut) {
    case detail::Shortcut::exactly:
      if (value != component.exact_text) return std::nullopt;
      if (want_groups) result.input = value;
      return result;
    case detail::Shortcut::anything:
      if (has_line_terminator(value)) break;
      if (want_groups) {
        result.input = value;
        result.groups.push_back(Group{component.group_name_list[0], value});
      }
      return result;
    case detail::Shortcut::none: break;
  }
  // An expression that gives up on its input (runaway backtracking) does not match it.
  if (!want_groups) {
    if (component.regular_expression.match(value) != detail::MatchOutcome::matched) return std::nullopt;
    return result;
  }
  std::vector<std::optional<detail::Capture>> captures;
  if (component.regular_expression.match(value, &captures) != detail::MatchOutcome::matched) return std::nullopt;
  result.input = value;
  for (std::size_t i = 0; i < component.group_name_list.size(); ++i) {
    const std::size_t number = component.group_numbers[i];
    std::optional<std::string> group_value;
    if (number < captures.size() && captures[number]) {
      group_value = value.substr(captures[number]->begin, captures[number]->end - captures[number]->begin);
    }
    result.groups.push_back(Group{component.group_name_list[i], std::move(group_value)});
  }
  return result;
}

// The component values of a parsed URL, as match() reads them (steps 5.4-5.11).
std::array<std::string, 8> values_of(const url::URL& url) {
  const url::Record& record = url.record;
  return {record.scheme,
          record.username,
          record.password,
          record.host ? record.host->serialization : std::string(),
          record.port ? std::to_string(*record.port) : std::string(),
          url.pathname(),
          record.query.value_or(""),
          record.fragment.value_or("")};
}

}  // namespace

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

// https://urlpattern.spec.whatwg.org/#url-pattern-create, steps 1-2 for a constructor string.
quillora::Result<URLPattern> URLPattern::create(std::string_view input, Options options) {
  auto init = parse_constructor_string(input);
  if (!init) return std::unexpected(init.error());
  if (!init->protocol) return quillora::fail("the relative URL pattern \"{}\" needs a base URL", input);
  return create(*init, options);
}

quillora::Result<URLPattern> URLPattern::create(std::string_view input, std::string_view base_url, Options options) {
  auto init = parse_constructor_string(input);
  if (!init) return std::unexpected(init.error());
  init->base_url = std::string(base_url);
  return create(*init, options);
}

// https://urlpattern.spec.whatwg.org/#url-pattern-create, steps 3-19.
quillora::Result<URLPattern> URLPattern::create(const Init& input, Options options) {
  using namespace detail;
  // 4-6
  auto processed_init = process_init(to_scalar_values(input), InitType::pattern, Init{});
  if (!processed_init) return std::unexpected(processed_init.error());
  Init& init = *processed_init;
  for (auto* member : {&init.protocol, &init.username, &init.password, &init.hostname, &init.port, &init.pathname,
                       &init.search, &init.hash}) {
    if (!*member) *member = "*";
  }
  if (const auto port = url::default_port(*init.protocol); port && url::is_special_scheme(*init.protocol) &&
                                                           *init.port == std::to_string(*port)) {
    init.port = "";
  }
  // 7-18
  URLPattern pattern;
  const auto compile = [&](ComponentName name, const std::string& text, EncodingCallback callback,
                           const PatternOptions& compile_options) -> quillora::Result<void> {
    auto component = compile_component(text, std::move(callback), compile_options);
    if (!component) return quillora::fail("invalid {} pattern: {}", to_string(name), component.error().message);
    pattern.components_[static_cast<std::size_t>(name)] = std::move(*component);
    return {};
  };
  const bool ignore_case = options.ignore_case == IgnoreCase::yes;
  PatternOptions compile_options = default_options;
  compile_options.ignore_case = ignore_case;
  PatternOptions path_compile_options = pathname_options;
  path_compile_options.ignore_case = ignore_case;
  const auto ipv6_aware_hostname = hostname_pattern_is_ipv6_address(*init.hostname) ? canonicalize_ipv6_hostname
                                                                                     : canonicalize_hostname;
  const auto port_callback = [](std::string_view value) { return canonicalize_port(value); };
  quillora::Result<void> compiled = compile(ComponentName::protocol, *init.protocol, canonicalize_protocol, default_options);
  if (compiled) compiled = compile(ComponentName::username, *init.username, canonicalize_username, default_options);
  if (compiled) compiled = compile(ComponentName::password, *init.password, canonicalize_password, default_options);
  if (compiled) compiled = compile(ComponentName::hostname, *init.hostname, ipv6_aware_hostname, hostname_options);
  if (compiled) compiled = compile(ComponentName::port, *init.port, port_callback, default_options);
  if (compiled) {
    if (protocol_component_matches_special_scheme(pattern.component(ComponentName::protocol))) {
      compiled = compile(ComponentName::pathname, *init.pathname, canonicalize_pathname, path_compile_options);
    } else {
      compiled = compile(ComponentName::pathname, *init.pathname, canonicalize_opaque_pathname, compile_options);
    }
  }
  if (compiled) compiled = compile(ComponentName::search, *init.search, canonicalize_search, compile_options);
  if (compiled) compiled = compile(ComponentName::hash, *init.hash, canonicalize_hash, compile_options);
  if (!compiled) return std::unexpected(compiled.error());
  return pattern;
}

bool URLPattern::test(std::string_view input, std::optional<std::string_view> base_url) const {
  // https://urlpattern.spec.whatwg.org/#url-pattern-match, step 5.2
  std::optional<url::URL> base;
  if (base_url) {
    auto parsed = url::parse(*base_url);
    if (!parsed) return false;
    base = std::move(*parsed);
  }
  auto url = url::parse(input, base ? &*base : nullptr);
  return url && match(values_of(*url), false).has_value();
}

bool URLPattern::test(const Init& input) const {
  // https://urlpattern.spec.whatwg.org/#url-pattern-match, step 4
  auto apply_result = detail::process_init(to_scalar_values(input), detail::InitType::url,
                                           Init{"", "", "", "", "", "", "", "", std::nullopt});
  if (!apply_result) return false;
  const Init& r = *apply_result;
  return match({*r.protocol, *r.username, *r.password, *r.hostname, *r.port, *r.pathname, *r.search, *r.hash}, false)
      .has_value();
}

bool URLPattern::test(const url::URL& input) const { return match(values_of(input), false).has_value(); }

std::optional<MatchResult> URLPattern::exec(std::string_view input, std::optional<std::string_view> base_url) const {
  std::optional<url::URL> base;
  if (base_url) {
    auto parsed = url::parse(*base_url);
    if (!parsed) return std::nullopt;
    base = std::move(*parsed);
  }
  auto url = url::parse(input, base ? &*base : nullptr);
  if (!url) return std::nullopt;
  return match(values_of(*url), true);
}

std::optional<MatchResult> URLPattern::exec(const Init& input) const {
  auto apply_result = detail::process_init(to_scalar_values(input), detail::InitType::url,
                                           Init{"", "", "", "", "", "", "", "", std::nullopt});
  if (!apply_result) return std::nullopt;
  const Init& r = *apply_result;
  return match({*r.protocol, *r.username, *r.password, *r.hostname, *r.port, *r.pathname, *r.search, *r.hash}, true);
}

std::optional<MatchResult> URLPattern::exec(const url::URL& input) const { return match(values_of(input), true); }

bool URLPattern::has_regexp_groups() const {
  for (const auto& component : components_) {
    if (component.has_regexp_groups) return true;
  }
  return false;
}

// https://urlpattern.spec.whatwg.org/#url-pattern-match, steps 6-15.
std::optional<MatchResult> URLPattern::match(const std::array<std::string, 8>& values, bool want_groups) const {
  MatchResult result;
  ComponentResult* results[] = {&result.protocol, &result.username, &result.password, &result.hostname,
                                &result.port,     &result.pathname, &result.search,   &result.hash};
  for (std::size_t i = 0; i < components_.size(); ++i) {
    auto component_result = match_component(components_[i], values[i], want_groups);
    if (!component_result) return std::nullopt;
    *results[i] = std::move(*component_result);
  }
  return result;
}

}  // namespace url_pattern
