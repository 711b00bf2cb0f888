/*
 * Builds a pattern from eight component texts and matches inputs against it component by
 * component. The create overloads for strings end in the one for init records, which settles each
 * text and then compiles the components in order. To match, test and exec reduce a URL text, an
 * init record or a parsed URL to eight string views in a ComponentValues, and hand those to
 * matches or match. The numeric value of ComponentName, the order of the views and the order of
 * components_ are one and the same, so a change to one must be made in all.
 */
#include "standards/url_pattern/url_pattern.h"

#include "standards/url_pattern/canonicalization.h"
#include "standards/url_pattern/init.h"
#include "standards/url_pattern/unicode.h"

namespace url_pattern {
namespace {

// https://urlpattern.spec.whatwg.org/#hostname-pattern-is-an-ipv6-address
bool hostname_pattern_is_ipv6_address(std::string_view input) {
  // The bracket may come first or follow a brace or backslash, so "[::1]", "{[::1]}" and "\[::1\]"
  // all count. The length check keeps input[1] in range.
  if (input.size() < 2) return false;
  return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

// Web IDL gives scripts' strings to the standard as scalar values; so does every entry point here.
const Init& to_scalar_values(const Init& init, std::optional<Init>& storage) {
  // Valid input is returned as it is, with no copy; otherwise the result lives in `storage`. The
  // caller must therefore keep both `init` and `storage` alive while it uses the reference.
  const bool valid = [&] {
    for (const auto* member : {&init.protocol, &init.username, &init.password, &init.hostname, &init.port,
                               &init.pathname, &init.search, &init.hash, &init.base_url}) {
      if (*member && !detail::is_valid_utf8(**member)) return false;
    }
    return true;
  }();
  if (valid) return init;
  Init& out = storage.emplace();
  const auto convert = [](const std::optional<std::string>& value) -> std::optional<std::string> {
    // An absent member stays absent, because create() treats it differently from an empty one.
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

// The eight values that match() reads from its input, in component order, and what holds the
// texts they view.
struct ComponentValues {
  // The views may point into the other members of this same object, so it is filled in place
  // through a reference. Copying or moving it would leave the new object's views pointing into the
  // old one.
  std::array<std::string_view, 8> views;
  std::string port;
  std::string pathname;
  Init init;
  std::optional<url::URL> url;
};

// https://urlpattern.spec.whatwg.org/#url-pattern-match, steps 5.4-5.11.
void read_url(const url::URL& url, ComponentValues& values) {
  const url::Record& record = url.record;
  // The record holds the port as a number, so its text needs an owner; with no port the string
  // stays empty. Both strings must be set before the views are taken, since a later assignment
  // could move their characters.
  if (record.port) values.port = std::to_string(*record.port);
  values.pathname = url.pathname();
  // The remaining views look into the caller's URL, which must outlive `values`. An absent host,
  // query or fragment reads as empty text.
  values.views = {record.scheme,
                  record.username,
                  record.password,
                  record.host ? std::string_view(record.host->serialization) : std::string_view(),
                  values.port,
                  values.pathname,
                  record.query ? std::string_view(*record.query) : std::string_view(),
                  record.fragment ? std::string_view(*record.fragment) : std::string_view()};
}

// https://urlpattern.spec.whatwg.org/#url-pattern-match, step 4: false when the init record does
// not process (an invalid base URL or a value that does not canonicalize).
bool read_init(const Init& input, ComponentValues& values) {
  std::optional<Init> storage;
  auto apply_result = detail::process_init(to_scalar_values(input, storage), detail::InitType::url);
  if (!apply_result) return false;
  // The processed record moves into `values` before the views are taken, so they do not refer to a
  // local that ends with this call.
  values.init = std::move(*apply_result);
  const Init& r = values.init;
  // These dereferences depend on process_init having set all eight members for InitType::url.
  values.views = {*r.protocol, *r.username, *r.password, *r.hostname, *r.port, *r.pathname, *r.search, *r.hash};
  return true;
}

// https://urlpattern.spec.whatwg.org/#url-pattern-match, step 5.2: false when the text (or the
// base URL) is no URL.
bool read_url_text(std::string_view input, std::optional<std::string_view> base_url, ComponentValues& values) {
  std::optional<url::URL> base;
  if (base_url) {
    auto parsed = url::parse(*base_url);
    // A base that does not parse fails the whole read, even when `input` is an absolute URL that
    // needs no base.
    if (!parsed) return false;
    base = std::move(*parsed);
  }
  auto url = url::parse(input, base ? &*base : nullptr);
  if (!url) return false;
  // The URL has to be in its final place first: views taken from the local `url` would dangle on
  // return.
  values.url = std::move(*url);
  read_url(*values.url, values);
  return true;
}

}  // namespace

std::string_view to_string(ComponentName name) {
  static constexpr std::array<std::string_view, 8> names = {"protocol", "username", "password", "hostname",
                                                            "port",     "pathname", "search",   "hash"};
  // The enum value is the index, so the names must keep the enum's order.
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
    // The hash case leaves the switch for the shared return, which gives the function a result on
    // every path.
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
  // No protocol check is made here, since the base URL can supply what a relative string leaves
  // out.
  init->base_url = std::string(base_url);
  return create(*init, options);
}

// https://urlpattern.spec.whatwg.org/#url-pattern-create, steps 3-19.
quillora::Result<URLPattern> URLPattern::create(const Init& input, Options options) {
  using namespace detail;
  // 4-6: the component texts. With no base URL, processing a pattern init only drops the ":"
  // after the protocol and the "?" and "#" before the search and the hash, so the texts are
  // views of the init record's own; a base URL fills in and resolves, in a processed copy.
  std::optional<Init> storage;
  // `storage` and `processed_storage` live to the end of the function because the component texts
  // below are views into one of them or into `input`.
  const Init& scalar_init = to_scalar_values(input, storage);
  std::optional<Init> processed_storage;
  if (scalar_init.base_url) {
    auto processed_init = process_init(scalar_init, InitType::pattern);
    if (!processed_init) return std::unexpected(processed_init.error());
    processed_storage = std::move(*processed_init);
  }
  const Init& init = processed_storage ? *processed_storage : scalar_init;
  const auto text_of = [](const std::optional<std::string>& member) -> std::string_view {
    // A member left out becomes the wildcard, while one that is present but empty stays empty and
    // so is a pattern for empty text.
    return member ? std::string_view(*member) : std::string_view("*");
  };
  std::string_view protocol_text = text_of(init.protocol);
  std::string_view search_text = text_of(init.search);
  std::string_view hash_text = text_of(init.hash);
  if (!processed_storage) {
    // One delimiter at most is dropped from each text: "https:" becomes "https" and "?q=*" becomes
    // "q=*".
    if (init.protocol && protocol_text.ends_with(':')) protocol_text.remove_suffix(1);
    if (init.search && search_text.starts_with('?')) search_text.remove_prefix(1);
    if (init.hash && hash_text.starts_with('#')) hash_text.remove_prefix(1);
  }
  std::string_view port_text = text_of(init.port);
  // URL parsing drops a scheme's default port, so protocol "https" with port "443" is compiled
  // with an empty port, as the input will have. This comparison must follow the removal of ":", or
  // the scheme would not be recognized.
  if (const auto port = url::default_port(protocol_text);
      port && url::is_special_scheme(protocol_text) && port_text == std::to_string(*port)) {
    port_text = "";
  }
  const std::string_view username_text = text_of(init.username);
  const std::string_view password_text = text_of(init.password);
  const std::string_view hostname_text = text_of(init.hostname);
  const std::string_view pathname_text = text_of(init.pathname);
  // 7-18
  quillora::Result<URLPattern> result(std::in_place, Uncompiled{});
  // This refers into `result`, so the pattern is built where it will be returned from. It must not
  // be used once `result` has been given an error.
  URLPattern& pattern = *result;
  const auto compile = [&](ComponentName name, std::string_view text, EncodingCallback callback,
                           const PatternOptions& compile_options) -> quillora::Result<void> {
    // The component is written straight into its slot. On failure the message gains the
    // component's name, which compile_component is not told.
    auto compiled = compile_component(text, callback, compile_options, pattern.components_[static_cast<std::size_t>(name)]);
    if (!compiled) return quillora::fail("invalid {} pattern: {}", to_string(name), compiled.error().message);
    return {};
  };
  const bool ignore_case = options.ignore_case == IgnoreCase::yes;
  // The shared option constants are copied before they are changed. The caller's ignore_case
  // reaches only the pathname, search and hash; the other five components are compiled with the
  // constants as they stand.
  PatternOptions compile_options = default_options;
  compile_options.ignore_case = ignore_case;
  PatternOptions path_compile_options = pathname_options;
  path_compile_options.ignore_case = ignore_case;
  // The canonicalizer is chosen from the pattern text before anything is compiled, as bracketed
  // IPv6 hostnames need rules different from those for domain names.
  const auto ipv6_aware_hostname = hostname_pattern_is_ipv6_address(hostname_text) ? canonicalize_ipv6_hostname
                                                                                     : canonicalize_hostname;
  const EncodingCallback port_callback = [](std::string_view value) { return canonicalize_port(value); };
  quillora::Result<void> compiled = compile(ComponentName::protocol, protocol_text, canonicalize_protocol, default_options);
  // Each step runs only if the one before it succeeded, so the error returned is that of the first
  // component to fail.
  if (compiled) compiled = compile(ComponentName::username, username_text, canonicalize_username, default_options);
  if (compiled) compiled = compile(ComponentName::password, password_text, canonicalize_password, default_options);
  if (compiled) compiled = compile(ComponentName::hostname, hostname_text, ipv6_aware_hostname, hostname_options);
  if (compiled) compiled = compile(ComponentName::port, port_text, port_callback, default_options);
  if (compiled) {
    // This reads the compiled protocol, which must therefore come before the pathname. A protocol
    // such as "https" leads to a path made of segments, and one such as "data" to an opaque path.
    if (protocol_component_matches_special_scheme(pattern.component(ComponentName::protocol))) {
      compiled = compile(ComponentName::pathname, pathname_text, canonicalize_pathname, path_compile_options);
    } else {
      compiled = compile(ComponentName::pathname, pathname_text, canonicalize_opaque_pathname, compile_options);
    }
  }
  if (compiled) compiled = compile(ComponentName::search, search_text, canonicalize_search, compile_options);
  if (compiled) compiled = compile(ComponentName::hash, hash_text, canonicalize_hash, compile_options);
  // Assigning the error destroys the partly compiled pattern, so a caller gets either all eight
  // components or none.
  if (!compiled) result = std::unexpected(std::move(compiled).error());
  return result;
}

bool URLPattern::test(std::string_view input, std::optional<std::string_view> base_url) const {
  ComponentValues values;
  // The && matters: after a failed read the views are not filled in, and matching them would
  // compare empty texts.
  return read_url_text(input, base_url, values) && matches(values.views);
}

bool URLPattern::test(const Init& input) const {
  ComponentValues values;
  return read_init(input, values) && matches(values.views);
}

bool URLPattern::test(const url::URL& input) const {
  ComponentValues values;
  // An already parsed URL cannot fail to read, and its views are needed only during this call.
  read_url(input, values);
  return matches(values.views);
}

std::optional<MatchResult> URLPattern::exec(std::string_view input, std::optional<std::string_view> base_url) const {
  ComponentValues values;
  // No value stands both for input that is no URL and for a URL that does not match; callers
  // cannot tell the two apart.
  if (!read_url_text(input, base_url, values)) return std::nullopt;
  return match(values.views);
}

std::optional<MatchResult> URLPattern::exec(const Init& input) const {
  ComponentValues values;
  if (!read_init(input, values)) return std::nullopt;
  return match(values.views);
}

std::optional<MatchResult> URLPattern::exec(const url::URL& input) const {
  ComponentValues values;
  read_url(input, values);
  return match(values.views);
}

bool URLPattern::has_regexp_groups() const {
  for (const auto& component : components_) {
    if (component.has_regexp_groups) return true;
  }
  return false;
}

// https://urlpattern.spec.whatwg.org/#url-pattern-match, steps 6-14, without the results.
bool URLPattern::matches(const std::array<std::string_view, 8>& values) const {
  for (std::size_t i = 0; i < components_.size(); ++i) {
    // No group list is passed, so test() builds no results, and the first component that does not
    // match ends the loop.
    if (!detail::match_component(components_[i], values[i])) return false;
  }
  return true;
}

// https://urlpattern.spec.whatwg.org/#url-pattern-match, steps 6-16, with
// https://urlpattern.spec.whatwg.org/#create-a-component-match-result for each component.
std::optional<MatchResult> URLPattern::match(const std::array<std::string_view, 8>& values) const {
  MatchResult result;
  // These pointers let the loop reach the named members by index, so they must follow the order of
  // components_.
  ComponentResult* results[] = {&result.protocol, &result.username, &result.password, &result.hostname,
                                &result.port,     &result.pathname, &result.search,   &result.hash};
  // One vector serves all the components. The loop relies on match_component leaving in it only
  // the groups of the component just matched.
  std::vector<std::optional<std::string_view>> groups;
  for (std::size_t i = 0; i < components_.size(); ++i) {
    const detail::Component& component = components_[i];
    // One mismatch discards the results gathered so far.
    if (!detail::match_component(component, values[i], &groups)) return std::nullopt;
    ComponentResult& component_result = *results[i];
    // The input and the group values are copied into strings, because the views end with the
    // ComponentValues in exec() while the result goes on to the caller.
    component_result.input = values[i];
    for (std::size_t g = 0; g < groups.size(); ++g) {
      // Group g takes the name at the same position in group_name_list, so that list needs at
      // least as many entries as `groups`. A group that took no part keeps no value, which differs
      // from one that matched empty text.
      component_result.groups.push_back(
          Group{component.group_name_list[g], groups[g] ? std::optional<std::string>(*groups[g]) : std::nullopt});
    }
  }
  return result;
}

}  // namespace url_pattern
