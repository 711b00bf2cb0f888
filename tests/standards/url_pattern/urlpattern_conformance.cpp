// urlpattern-conformance [--no-quick-routes] FILE: runs every case of a URL Pattern test file in the
// format of the web-platform-tests' urlpatterntestdata.json (see testdata/wpt-urlpattern/README.md)
// and checks the pattern texts, test() and exec() as the suite's harness does. Ends with the line
// "N passed, M failed" (with ", K skipped" when cases were skipped, each listed with its reason).
// --no-quick-routes runs every component through the tokenizer, the URL parser and the
// regular-expression engine, with no shortcut.
#include <array>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "standards/url/url.h"
#include "standards/url_pattern/quick_routes.h"
#include "standards/url_pattern/url_pattern.h"

namespace {

using nlohmann::json;
using url_pattern::ComponentName;
using url_pattern::Init;
using url_pattern::URLPattern;

// JSON escapes of lone surrogates become U+FFFD, as a script's strings do on their way into the
// URL Pattern API (Web IDL USVString).
std::string replace_lone_surrogates(const std::string& text) {
  // This works on the raw JSON text, before parsing, because the JSON library refuses a lone
  // surrogate escape as a syntax error and the whole file would fail with it.
  std::string out;
  out.reserve(text.size());
  const auto hex4 = [&](std::size_t at) -> long {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    const std::string digits = text.substr(at + 2, 4);
    // The digits are checked first because stol would also take signs and spaces, and throws when
    // it finds no number.
    if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return -1;
    return std::stol(digits, nullptr, 16);
  };
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i++];
      continue;
    }
    const long unit = hex4(i);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const long next = hex4(i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out.append(text, i, 12);
        i += 12;
      } else {
        out += "\\uFFFD";
        i += 6;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out += "\\uFFFD";
      i += 6;
    } else {
      out.append(text, i, 2);
      i += 2;
    }
  }
  return out;
}

std::optional<Init> to_init(const json& value) {
  // Callers check for an object before they dereference the result.
  if (!value.is_object()) return std::nullopt;
  Init init;
  const auto member = [&](const char* key, std::optional<std::string>& out) {
    // A missing key leaves the member without a value, which the API treats differently from an
    // empty string.
    if (value.contains(key)) out = value[key].get<std::string>();
  };
  member("protocol", init.protocol);
  member("username", init.username);
  member("password", init.password);
  member("hostname", init.hostname);
  member("port", init.port);
  member("pathname", init.pathname);
  member("search", init.search);
  member("hash", init.hash);
  member("baseURL", init.base_url);
  return init;
}

// The detail is empty for a passed case; main prints it for the other two kinds.
struct Outcome {
  enum class Kind { passed, failed, skipped } kind;
  std::string detail;
};

Outcome fail(std::string detail) { return {Outcome::Kind::failed, std::move(detail)}; }
Outcome skip(std::string reason) { return {Outcome::Kind::skipped, std::move(reason)}; }

// The quotes keep a group without a value apart from one whose text is the word "undefined".
std::string describe(const std::optional<std::string>& value) { return value ? "\"" + *value + "\"" : "undefined"; }

// The pattern text the harness expects for `component` when the case does not state it.
std::string default_pattern_text(const json& entry, ComponentName component) {
  // The rules below are tried in order and the first that applies decides: listed as exactly
  // empty, given in the init record, cut off by an earlier component, inherited from the base URL,
  // and else a wildcard.
  const std::string name(url_pattern::to_string(component));
  const json& pattern = entry["pattern"];
  if (entry.contains("exactly_empty_components")) {
    for (const auto& empty : entry["exactly_empty_components"]) {
      if (empty == name) return "";
    }
  }
  const bool dictionary = !pattern.empty() && pattern[0].is_object();
  // An empty text in the record does not settle the matter here; it goes on to the rules below.
  if (dictionary && pattern[0].contains(name) && !pattern[0][name].get<std::string>().empty()) {
    return pattern[0][name].get<std::string>();
  }
  static const std::map<std::string, std::vector<std::string>> earlier_components = {
      {"protocol", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"username", {}},
      {"password", {}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}}};
  if (dictionary) {
    for (const auto& earlier : earlier_components.at(name)) {
      if (pattern[0].contains(earlier)) return "*";
    }
  }
  std::optional<url::URL> base_url;
  if (dictionary && pattern[0].contains("baseURL")) {
    // A base URL that does not parse leaves this empty, and the component falls through to "*".
    if (auto parsed = url::parse(pattern[0]["baseURL"].get<std::string>())) base_url = std::move(*parsed);
  } else if (pattern.size() > 1 && pattern[1].is_string()) {
    if (auto parsed = url::parse(pattern[1].get<std::string>())) base_url = std::move(*parsed);
  }
  // User and password are not inherited from a base URL, so they go on to the wildcard.
  if (base_url && name != "username" && name != "password") {
    switch (component) {
      case ComponentName::protocol: {
        std::string protocol = base_url->protocol();
        // The URL's protocol ends with ":", which pattern texts leave out: "https:" becomes
        // "https".
        protocol.pop_back();
        return protocol;
      }
      case ComponentName::hostname: return base_url->hostname();
      case ComponentName::port: return base_url->port();
      case ComponentName::pathname: return base_url->pathname();
      case ComponentName::search: {
        const std::string search = base_url->search();
        // The leading "?" is cut off. An empty search has none, and it must be kept away from
        // substr(1), which would throw on an empty string.
        return search.empty() ? search : search.substr(1);
      }
      case ComponentName::hash: {
        const std::string hash = base_url->hash();
        return hash.empty() ? hash : hash.substr(1);
      }
      default: break;
    }
  }
  return "*";
}

Outcome run_case(const json& entry) {
  const json& pattern_arguments = entry["pattern"];
  // The constructor's arguments: a constructor string or an init record, an optional base URL,
  // and optional options.
  std::variant<std::string, Init> input = Init{};
  std::optional<std::string> base_url;
  url_pattern::Options options;
  // Meaning depends on position and type: the first argument is the pattern, a string in second
  // place is the base URL, and an object after the first place holds the options, with or without
  // a base URL before it. A case without arguments keeps the empty init record.
  for (std::size_t i = 0; i < pattern_arguments.size(); ++i) {
    const json& argument = pattern_arguments[i];
    if (i == 0 && argument.is_string()) {
      input = argument.get<std::string>();
    } else if (i == 0 && argument.is_object()) {
      input = *to_init(argument);
    } else if (i == 1 && argument.is_string()) {
      base_url = argument.get<std::string>();
    } else if (argument.is_object()) {
      if (argument.value("ignoreCase", false)) options.ignore_case = url_pattern::IgnoreCase::yes;
    }
  }
  if (std::holds_alternative<Init>(input) && base_url) {
    return skip("a base URL beside an init record (the init record carries its own base URL here)");
  }
  // The order of the tests matters: an init record with a base URL beside it has already been
  // skipped, so the base needs to be looked at for constructor strings only.
  quillora::Result<URLPattern> pattern =
      std::holds_alternative<Init>(input) ? URLPattern::create(std::get<Init>(input), options)
      : base_url                          ? URLPattern::create(std::get<std::string>(input), *base_url, options)
                                          : URLPattern::create(std::get<std::string>(input), options);
  // This is either the string "error" or an object of component texts. A case without it gets an
  // empty object, so each text comes from the default rules.
  const json expected_object = entry.value("expected_obj", json::object());
  if (expected_object == "error") {
    if (pattern) return fail("the pattern was accepted, an error was expected");
    return {Outcome::Kind::passed, ""};
  }
  if (!pattern) return fail("the pattern was refused: " + pattern.error().message);
  for (const ComponentName component : url_pattern::component_names) {
    const std::string name(url_pattern::to_string(component));
    const std::string expected = expected_object.contains(name) ? expected_object[name].get<std::string>()
                                                                : default_pattern_text(entry, component);
    if (pattern->pattern_text(component) != expected) {
      return fail(name + " pattern is \"" + pattern->pattern_text(component) + "\", expected \"" + expected + "\"");
    }
  }
  // The inputs of test() and exec().
  const json inputs = entry.value("inputs", json::array());
  // The entry is constant, so the key has to be there for this access. Cases that expect the
  // constructor to fail have returned by now.
  const json& expected_match = entry["expected_match"];
  if (inputs.size() > 1 && inputs[0].is_object()) {
    return skip("a base URL beside an init record to match (the init record carries its own base URL here)");
  }
  if (expected_match == "error") return fail("an error was expected from matching, which this API cannot give");
  bool tested = false;
  std::optional<url_pattern::MatchResult> result;
  if (inputs.empty() || inputs[0].is_object()) {
    // No inputs at all means matching an empty init record.
    const Init init = inputs.empty() ? Init{} : *to_init(inputs[0]);
    tested = pattern->test(init);
    result = pattern->exec(init);
  } else {
    std::optional<std::string> input_base;
    if (inputs.size() > 1) input_base = inputs[1].get<std::string>();
    const std::string text = inputs[0].get<std::string>();
    // Both calls get the same input, as each is checked on its own below.
    tested = pattern->test(text, input_base);
    result = pattern->exec(text, input_base);
  }
  // An object describes the match; null stands for no match.
  const bool expect_match = expected_match.is_object();
  if (tested != expect_match) return fail(std::string("test() gave ") + (tested ? "true" : "false"));
  if (result.has_value() != expect_match) return fail("exec() disagrees with the expectation of a match");
  if (!expect_match) return {Outcome::Kind::passed, ""};
  for (const ComponentName component : url_pattern::component_names) {
    const std::string name(url_pattern::to_string(component));
    std::string expected_input;
    std::map<std::string, std::optional<std::string>> expected_groups;
    if (expected_match.contains(name)) {
      expected_input = expected_match[name]["input"].get<std::string>();
      for (const auto& [group, value] : expected_match[name]["groups"].items()) {
        // A JSON null is a group that took no part in the match, which differs from a group that
        // matched an empty string.
        expected_groups[group] = value.is_null() ? std::nullopt : std::optional(value.get<std::string>());
      }
    } else {
      bool exactly_empty = false;
      for (const auto& empty : entry.value("exactly_empty_components", json::array())) exactly_empty |= empty == name;
      // A component the case does not mention is expected to be a wildcard that matched nothing,
      // hence group "0" with empty text. One listed as exactly empty has no wildcard and so no
      // group.
      if (!exactly_empty) expected_groups["0"] = "";
    }
    const url_pattern::ComponentResult& actual = (*result)[component];
    if (actual.input != expected_input) {
      return fail(name + " input is \"" + actual.input + "\", expected \"" + expected_input + "\"");
    }
    // Maps on both sides make the comparison independent of the order in which groups are
    // reported.
    std::map<std::string, std::optional<std::string>> actual_groups;
    for (const auto& group : actual.groups) actual_groups[group.name] = group.value;
    if (actual_groups != expected_groups) {
      std::string detail = name + " groups are {";
      for (const auto& [group, value] : actual_groups) detail += group + ": " + describe(value) + ", ";
      detail += "}, expected {";
      for (const auto& [group, value] : expected_groups) detail += group + ": " + describe(value) + ", ";
      return fail(detail + "}");
    }
  }
  return {Outcome::Kind::passed, ""};
}

}  // namespace

// The exit status is 0 when no case failed, 1 when one did, and 2 when the arguments are wrong or
// the file cannot be opened.
int main(int argc, char** argv) {
  const bool no_quick_routes = argc == 3 && std::string_view(argv[1]) == "--no-quick-routes";
  if (argc != 2 && !no_quick_routes) {
    std::cerr << "usage: urlpattern-conformance [--no-quick-routes] FILE\n";
    return 2;
  }
  // This has to come before the first pattern is created, so that the whole run goes through the
  // full algorithms.
  if (no_quick_routes) url_pattern::detail::set_quick_routes_enabled(false);
  // The file is the last argument with or without the option.
  const char* path = argv[argc - 1];
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "cannot read " << path << "\n";
    return 2;
  }
  std::stringstream text;
  text << file.rdbuf();
  const json cases = json::parse(replace_lone_surrogates(text.str()));
  std::size_t passed = 0, failed = 0, skipped = 0;
  for (const json& entry : cases) {
    const Outcome outcome = run_case(entry);
    const std::string label = "pattern " + entry["pattern"].dump() + " inputs " + entry.value("inputs", json::array()).dump();
    switch (outcome.kind) {
      case Outcome::Kind::passed: ++passed; break;
      case Outcome::Kind::failed:
        ++failed;
        std::cout << "FAIL " << label << ": " << outcome.detail << "\n";
        break;
      case Outcome::Kind::skipped:
        ++skipped;
        std::cout << "SKIP " << label << ": " << outcome.detail << "\n";
        break;
    }
  }
  std::cout << passed << " passed, " << failed << " failed";
  if (skipped > 0) std::cout << ", " << skipped << " skipped";
  std::cout << "\n";
  // Skipped cases do not make the run fail; they show up in the listing and the count.
  return failed == 0 ? 0 : 1;
}
