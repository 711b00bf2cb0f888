// WHATWG URL Pattern (https://urlpattern.spec.whatwg.org/): patterns over the eight components of a
// URL, built from a constructor string ("https://*.quillora.example/*") or from an init record that
// names each component, and matched against URL texts, init records or parsed URLs.
//
//   auto pattern = url_pattern::URLPattern::create("https://quillora.example/notes/:id");
//   if (!pattern) return std::unexpected(pattern.error());
//   pattern->test("https://quillora.example/notes/42");                 // true
//   pattern->exec("https://quillora.example/notes/42")->pathname.groups; // {{"id", "42"}}
//
// Component patterns are compiled into ECMAScript regular expressions (with the "v" flag) that run
// on the engine in regex.h; common shapes (plain text, text around one "*") are matched directly.
// A compiled pattern is immutable: one may be used from several threads at once.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standards/base/result.h"
#include "standards/url/url.h"
#include "standards/url_pattern/component.h"

namespace url_pattern {

enum class IgnoreCase { no, yes };

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatternoptions
struct Options {
  IgnoreCase ignore_case = IgnoreCase::no;
};

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatterninit
// As a pattern, each member is a pattern text; as an input, a component value. A member left out
// is taken from the base URL when one is given and the components before it are left out too;
// otherwise it is "*" in a pattern and empty in an input.
struct Init {
  std::optional<std::string> protocol{};
  std::optional<std::string> username{};
  std::optional<std::string> password{};
  std::optional<std::string> hostname{};
  std::optional<std::string> port{};
  std::optional<std::string> pathname{};
  std::optional<std::string> search{};
  std::optional<std::string> hash{};
  std::optional<std::string> base_url{};

  friend bool operator==(const Init&, const Init&) = default;
};

// The components in their standard order.
enum class ComponentName { protocol, username, password, hostname, port, pathname, search, hash };
inline constexpr std::array<ComponentName, 8> component_names = {
    ComponentName::protocol, ComponentName::username, ComponentName::password, ComponentName::hostname,
    ComponentName::port,     ComponentName::pathname, ComponentName::search,   ComponentName::hash};
[[nodiscard]] std::string_view to_string(ComponentName name);

// One named part of a component pattern ("id" for ":id", "0", "1", ... for unnamed groups and
// wildcards) and what it matched; no value when an optional part matched nothing.
struct Group {
  std::string name;
  std::optional<std::string> value;

  friend bool operator==(const Group&, const Group&) = default;
};

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatterncomponentresult
struct ComponentResult {
  std::string input;
  std::vector<Group> groups;

  friend bool operator==(const ComponentResult&, const ComponentResult&) = default;
};

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatternresult (the inputs are the caller's own).
struct MatchResult {
  ComponentResult protocol, username, password, hostname, port, pathname, search, hash;

  [[nodiscard]] const ComponentResult& operator[](ComponentName name) const;
};

// https://urlpattern.spec.whatwg.org/#parse-a-constructor-string
// The init record that a constructor string stands for, before defaults are applied (a hostname
// given with no port comes with an empty port). Callers that want defaults of their own (say, "*"
// for an empty search) adjust it and then call create(Init).
[[nodiscard]] quillora::Result<Init> parse_constructor_string(std::string_view input);

// https://urlpattern.spec.whatwg.org/#urlpattern
class URLPattern {
 public:
  // From a constructor string; a relative one ("/notes/*") needs `base_url`.
  [[nodiscard]] static quillora::Result<URLPattern> create(std::string_view input, Options options = {});
  [[nodiscard]] static quillora::Result<URLPattern> create(std::string_view input, std::string_view base_url,
                                                           Options options = {});
  // From an init record (its base_url, when given, fills the components it leaves out).
  [[nodiscard]] static quillora::Result<URLPattern> create(const Init& init, Options options = {});

  // https://urlpattern.spec.whatwg.org/#url-pattern-match
  // A URL text (resolved against `base_url` when given) or an init record. Input that is no valid
  // URL, or whose components cannot be canonicalized, matches nothing.
  [[nodiscard]] bool test(std::string_view input, std::optional<std::string_view> base_url = {}) const;
  [[nodiscard]] bool test(const Init& input) const;
  [[nodiscard]] bool test(const url::URL& input) const;
  [[nodiscard]] std::optional<MatchResult> exec(std::string_view input,
                                                std::optional<std::string_view> base_url = {}) const;
  [[nodiscard]] std::optional<MatchResult> exec(const Init& input) const;
  [[nodiscard]] std::optional<MatchResult> exec(const url::URL& input) const;

  // The normalized pattern text of each component, as the standard's getters give it.
  [[nodiscard]] const std::string& protocol() const { return component(ComponentName::protocol).pattern_string; }
  [[nodiscard]] const std::string& username() const { return component(ComponentName::username).pattern_string; }
  [[nodiscard]] const std::string& password() const { return component(ComponentName::password).pattern_string; }
  [[nodiscard]] const std::string& hostname() const { return component(ComponentName::hostname).pattern_string; }
  [[nodiscard]] const std::string& port() const { return component(ComponentName::port).pattern_string; }
  [[nodiscard]] const std::string& pathname() const { return component(ComponentName::pathname).pattern_string; }
  [[nodiscard]] const std::string& search() const { return component(ComponentName::search).pattern_string; }
  [[nodiscard]] const std::string& hash() const { return component(ComponentName::hash).pattern_string; }
  [[nodiscard]] const std::string& pattern_text(ComponentName name) const { return component(name).pattern_string; }

  // https://urlpattern.spec.whatwg.org/#dom-urlpattern-hasregexpgroups
  [[nodiscard]] bool has_regexp_groups() const;

 private:
  // Lets create() build the pattern in its result, with no move afterwards.
  struct Uncompiled {};

 public:
  explicit URLPattern(Uncompiled) {}

 private:
  [[nodiscard]] const detail::Component& component(ComponentName name) const {
    return components_[static_cast<std::size_t>(name)];
  }
  // Match already canonicalized component values, in standard order.
  [[nodiscard]] bool matches(const std::array<std::string_view, 8>& values) const;
  [[nodiscard]] std::optional<MatchResult> match(const std::array<std::string_view, 8>& values) const;

  std::array<detail::Component, 8> components_;
};

}  // namespace url_pattern
