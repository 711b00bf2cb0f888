/*
 * Turns the text of one URL component into the form that a URL record would hold. Most entry
 * points first ask quick_routes_enabled(); if it agrees and a character test accepts the value,
 * the value is returned as it is, lowercased or, for a port, as a plain number. Other values go to
 * the matching parse_ function, which fills a throwaway record through the URL parser or a setter
 * and reads the field back. The two routes have to agree on each value that a quick test accepts,
 * so a test may refuse too much but never accept too much. IPv6 hostnames use neither route and
 * get only a character check.
 */
#include "standards/url_pattern/canonicalization.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "standards/url/url.h"
#include "standards/url_pattern/quick_routes.h"

namespace url_pattern::detail {
namespace {

// https://urlpattern.spec.whatwg.org/#create-a-dummy-url
// The URL "https://dummy.invalid/", built as the parser would build it.
url::URL create_dummy_url() {
  // The "https" scheme makes the record special, so a hostname is parsed as a domain rather than
  // an opaque host, and a query has its apostrophes encoded.
  url::URL dummy;
  dummy.record.scheme = "https";
  dummy.record.host = url::Host{url::Host::Kind::domain, "dummy.invalid"};
  dummy.record.path = url::PathSegments{""};
  return dummy;
}

// Takes the record by value: the parser modifies this copy, which is then returned. Callers set up
// the fields that the chosen state appends to before they pass it in.
quillora::Result<url::URL> parse_with_state(std::string_view value, url::URL dummy_url, url::State state,
                                            std::string_view component) {
  if (auto parsed = url::basic_parse(value, dummy_url, state); !parsed) {
    return quillora::fail("\"{}\" is not a valid {}: {}", value, component, parsed.error().message);
  }
  return dummy_url;
}

quillora::Result<std::string> parse_protocol(std::string_view value) {
  // Without this, the text parsed below would be "://dummy.invalid/", which has no scheme and
  // fails; an empty component is valid and stays empty.
  if (value.empty()) return std::string();
  // 2. The value is parsed as the scheme of a whole URL.
  auto parse_result = url::parse(std::string(value) + "://dummy.invalid/");
  if (!parse_result) return quillora::fail("\"{}\" is not a valid protocol", value);
  return std::move(parse_result->record.scheme);
}

quillora::Result<std::string> parse_username(std::string_view value) {
  if (value.empty()) return std::string();
  url::URL dummy_url = create_dummy_url();
  // The setter percent-encodes and cannot fail, so this route gives no error: "a:b" becomes
  // "a%3Ab".
  dummy_url.set_username(value);
  return std::move(dummy_url.record.username);
}

quillora::Result<std::string> parse_password(std::string_view value) {
  if (value.empty()) return std::string();
  url::URL dummy_url = create_dummy_url();
  dummy_url.set_password(value);
  return std::move(dummy_url.record.password);
}

quillora::Result<std::string> parse_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  auto dummy_url = parse_with_state(value, create_dummy_url(), url::State::hostname, "hostname");
  if (!dummy_url) return std::unexpected(dummy_url.error());
  // The host is optional in the record, so its absence has to be ruled out before it is
  // dereferenced.
  return dummy_url->record.host ? std::move(dummy_url->record.host->serialization) : std::string();
}

quillora::Result<std::string> parse_port(std::string_view value, std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  // A new record rather than the dummy URL: no default port is dropped unless a protocol says so.
  url::URL dummy_url;
  // With the scheme "https", the port 443 is the default and the record ends up with no port, so
  // the result is empty. With no protocol the scheme stays empty, has no default port, and "443"
  // is kept.
  if (protocol) dummy_url.record.scheme = std::string(*protocol);
  auto parsed = parse_with_state(value, std::move(dummy_url), url::State::port, "port");
  if (!parsed) return std::unexpected(parsed.error());
  return parsed->record.port ? std::to_string(*parsed->record.port) : std::string();
}

quillora::Result<std::string> parse_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  // 2-4: a relative value is parsed after "/-" and cut out again, so that it stays relative.
  const bool leading_slash = value[0] == '/';
  // The "-" keeps the first segment from being a dot segment. "../a" is parsed as "/-../a", whose
  // first segment is the ordinary "-.."; after "/" alone, the ".." would be resolved and lost.
  std::string modified_value = leading_slash ? "" : "/-";
  modified_value += value;
  url::URL dummy_url = create_dummy_url();
  // The parser appends segments to the path that is already there. With the dummy URL's one empty
  // segment left in place, "/a" would come out as "//a".
  dummy_url.record.path = url::PathSegments{};
  auto parsed = parse_with_state(modified_value, std::move(dummy_url), url::State::path_start, "pathname");
  if (!parsed) return std::unexpected(parsed.error());
  std::string result = parsed->pathname();
  // Cuts the two characters of the "/-" prefix: "foo" was parsed as "/-foo" and comes back as
  // "foo".
  if (!leading_slash) result.erase(0, 2);
  return result;
}

quillora::Result<std::string> parse_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  url::URL dummy_url;
  // The path has to hold the text alternative of the variant before parsing, since the opaque path
  // state appends to it; pathname() then returns that text with no slashes added.
  dummy_url.record.path = std::string();
  auto parsed = parse_with_state(value, std::move(dummy_url), url::State::opaque_path, "pathname");
  if (!parsed) return std::unexpected(parsed.error());
  return parsed->pathname();
}

quillora::Result<std::string> parse_search(std::string_view value) {
  if (value.empty()) return std::string();
  url::URL dummy_url = create_dummy_url();
  // The query state appends to an existing query, so the query is made empty rather than left
  // null. The "?" that would normally do this is not part of the value.
  dummy_url.record.query = std::string();
  auto parsed = parse_with_state(value, std::move(dummy_url), url::State::query, "search");
  if (!parsed) return std::unexpected(parsed.error());
  return parsed->record.query.value_or("");
}

quillora::Result<std::string> parse_hash(std::string_view value) {
  if (value.empty()) return std::string();
  url::URL dummy_url = create_dummy_url();
  // Made non-null for the same reason as the query in parse_search.
  dummy_url.record.fragment = std::string();
  auto parsed = parse_with_state(value, std::move(dummy_url), url::State::fragment, "hash");
  if (!parsed) return std::unexpected(parsed.error());
  return parsed->record.fragment.value_or("");
}

// Quick routes: when every code point of a value is one that the URL parser keeps as it is (or
// lowercases), and nothing else (dot segments, numeric hosts, "xn--" labels) changes it.

template <typename Keep>
bool all_of(std::string_view value, Keep keep) {
  // True for an empty value. The username, password, pathname, search and hash routes rely on this
  // to return empty text unchanged; tests that read value[0] need their callers to rule it out.
  for (const char c : value) {
    if (!keep(c)) return false;
  }
  return true;
}

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_alphanumeric(char c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
// Refuses space, DEL and control characters, and also the bytes of non-ASCII UTF-8: where char is
// signed they are negative and fail the first comparison, otherwise they fail the second.
bool is_printable_ascii(char c) { return c > 0x20 && c < 0x7F; }

std::string ascii_lowercase(std::string_view value) {
  std::string result(value);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  }
  return result;
}

// The quick routes' tests of the search and hash sets, without a search of a set per character.
bool is_kept_in_search(char c) {
  // The apostrophe is refused here because the dummy URL's scheme is special. "%" is accepted,
  // since the parser does not encode or decode it in a query.
  return is_printable_ascii(c) && c != '"' && c != '#' && c != '<' && c != '>' && c != '\'';
}
// Differs from the search test in two characters: the apostrophe is kept and the backtick is
// refused.
bool is_kept_in_hash(char c) { return is_printable_ascii(c) && c != '"' && c != '#' && c != '<' && c != '>' && c != '`'; }

// https://url.spec.whatwg.org/#scheme-state: a scheme is lowercased.
bool is_plain_scheme(std::string_view value) {
  // The value must not be empty, as its first character is read before anything else;
  // canonicalize_protocol checks this.
  return is_ascii_alpha(value[0]) && all_of(value, [](char c) {
    return is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.';
  });
}

// Outside https://url.spec.whatwg.org/#userinfo-percent-encode-set (and not "%").
bool is_kept_in_userinfo(char c) {
  // Characters listed here only lose the quick route. Dropping one that the setter encodes would
  // let it through unencoded.
  switch (c) {
    case '"': case '#': case '<': case '>': case '?': case '^': case '`': case '{': case '}': case '/': case ':':
    case ';': case '=': case '@': case '[': case '\\': case ']': case '|': case '%':
      return false;
    default: return is_printable_ascii(c);
  }
}

// https://url.spec.whatwg.org/#concept-domain-to-ascii, whose ASCII case with no "xn--" label is
// lowercasing, and https://url.spec.whatwg.org/#ends-in-a-number-checker, which a last label that
// starts with a letter never meets.
bool is_plain_domain(std::string_view value) {
  // Built at compile time. It has 256 entries so that any byte can index it, provided it is cast
  // to unsigned char first; a negative char would index outside the array.
  static constexpr auto domain_characters = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) {
      table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }
    return table;
  }();
  if (!all_of(value, [](char c) { return domain_characters[static_cast<unsigned char>(c)]; })) return false;
  std::string_view last_label;
  // The bound includes value.size() so that the empty label after a final dot is visited too. At
  // the last label, end is value.size(), and start then moves past it and ends the loop.
  for (std::size_t start = 0; start <= value.size();) {
    const std::size_t end = std::min(value.find('.', start), value.size());
    const std::string_view label = value.substr(start, end - start);
    // Setting bit 0x20 lowercases an ASCII letter, so "XN--" is caught as well as "xn--". Such
    // labels hold Punycode that the parser has to check.
    if (label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' && label[2] == '-' && label[3] == '-') {
      return false;
    }
    // Empty labels are passed over, so a final dot does not hide a number: in "1.2.3.4." the last
    // label is "4", and the value goes to the parser, which reads it as IPv4.
    if (!label.empty()) last_label = label;
    start = end + 1;
  }
  // A value made only of dots leaves last_label empty and is refused here, before its first
  // character is read.
  return !last_label.empty() && is_ascii_alpha(last_label[0]);
}

// Outside https://url.spec.whatwg.org/#path-percent-encode-set, with no "%" (which could spell a
// dot) or "\\" (a slash in special URLs), and with no "." or ".." segment.
bool is_plain_path(std::string_view value) {
  if (!all_of(value, [](char c) {
        switch (c) {
          case '"': case '#': case '<': case '>': case '?': case '^': case '`': case '{': case '}': case '%': case '\\':
            return false;
          default: return is_printable_ascii(c);
        }
      })) {
    return false;
  }
  for (std::size_t start = 0; start <= value.size();) {
    const std::size_t end = std::min(value.find('/', start), value.size());
    const std::string_view segment = value.substr(start, end - start);
    // Compares whole segments: "/a/../b" is refused, while "/a..b" and "/..." are plain.
    if (segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

quillora::Result<std::string> canonicalize_protocol(std::string_view value) {
  if (!quick_routes_enabled()) return parse_protocol(value);
  // "HTTPS" takes this route and gives "https"; "1a" does not start with a letter, so the parser
  // decides.
  if (!value.empty() && is_plain_scheme(value)) return ascii_lowercase(value);
  return parse_protocol(value);
}

quillora::Result<std::string> canonicalize_username(std::string_view value) {
  if (!quick_routes_enabled()) return parse_username(value);
  if (all_of(value, is_kept_in_userinfo)) return std::string(value);
  return parse_username(value);
}

quillora::Result<std::string> canonicalize_password(std::string_view value) {
  if (!quick_routes_enabled()) return parse_password(value);
  if (all_of(value, is_kept_in_userinfo)) return std::string(value);
  return parse_password(value);
}

quillora::Result<std::string> canonicalize_hostname(std::string_view value) {
  if (!quick_routes_enabled()) return parse_hostname(value);
  if (!value.empty() && is_plain_domain(value)) return ascii_lowercase(value);
  return parse_hostname(value);
}

// Checks characters only, not the address: brackets need not match and zeros are not compressed,
// so "[2001:DB8::0:1]" gives "[2001:db8::0:1]". A "." is refused, and with it an IPv4 tail. An
// empty value gives an empty result.
quillora::Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  result.reserve(value.size());
  for (const char c : value) {
    // The cast is needed because isxdigit and tolower are undefined for negative values other than
    // EOF, which bytes of non-ASCII text can be.
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '[' && c != ']' && c != ':') {
      return quillora::fail("\"{}\" is not a valid IPv6 hostname", value);
    }
    result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return result;
}

quillora::Result<std::string> canonicalize_port(std::string_view value, std::optional<std::string_view> protocol) {
  if (!quick_routes_enabled()) return parse_port(value, protocol);
  // https://url.spec.whatwg.org/#port-state: digits up to 65535, the scheme's default port dropped.
  if (!value.empty() && value.size() <= 5 && all_of(value, is_ascii_digit)) {
    // At most five digits reach this call, so the number is at most 99999 and stoul can neither
    // overflow nor throw. Converting back drops leading zeros: "00080" gives "80".
    const unsigned long port = std::stoul(std::string(value));
    if (port <= 65535) {
      // A scheme without a default port gives an empty optional, which never equals a number, so
      // the port is kept. For "http" and "80" the result is empty.
      if (protocol && url::default_port(*protocol) == port) return std::string();
      return std::to_string(port);
    }
  }
  // Also takes five-digit numbers above 65535, such as "70000", so that the parser gives the
  // error.
  return parse_port(value, protocol);
}

quillora::Result<std::string> canonicalize_pathname(std::string_view value) {
  if (!quick_routes_enabled()) return parse_pathname(value);
  // Relative values such as "a/b" pass too, and come back unchanged just as parse_pathname would
  // give them after cutting its prefix.
  if (is_plain_path(value)) return std::string(value);
  return parse_pathname(value);
}

quillora::Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
  if (!quick_routes_enabled()) return parse_opaque_pathname(value);
  // Outside https://url.spec.whatwg.org/#c0-control-percent-encode-set; "?" and "#" end the path.
  if (all_of(value, [](char c) { return is_printable_ascii(c) && c != '?' && c != '#'; })) return std::string(value);
  return parse_opaque_pathname(value);
}

quillora::Result<std::string> canonicalize_search(std::string_view value) {
  if (!quick_routes_enabled()) return parse_search(value);
  // Outside https://url.spec.whatwg.org/#special-query-percent-encode-set.
  if (all_of(value, is_kept_in_search)) {
    return std::string(value);
  }
  return parse_search(value);
}

quillora::Result<std::string> canonicalize_hash(std::string_view value) {
  if (!quick_routes_enabled()) return parse_hash(value);
  // Outside https://url.spec.whatwg.org/#fragment-percent-encode-set.
  if (all_of(value, is_kept_in_hash)) {
    return std::string(value);
  }
  return parse_hash(value);
}

quillora::Result<std::string> canonicalize_through_url_parser(CanonicalizedComponent component, std::string_view value) {
  switch (component) {
    case CanonicalizedComponent::protocol: return parse_protocol(value);
    case CanonicalizedComponent::username: return parse_username(value);
    case CanonicalizedComponent::password: return parse_password(value);
    case CanonicalizedComponent::hostname: return parse_hostname(value);
    // No protocol is passed, so no default port is dropped; the matching quick call is
    // canonicalize_port with its protocol left out.
    case CanonicalizedComponent::port: return parse_port(value, std::nullopt);
    case CanonicalizedComponent::pathname: return parse_pathname(value);
    case CanonicalizedComponent::opaque_pathname: return parse_opaque_pathname(value);
    case CanonicalizedComponent::search: return parse_search(value);
    // Leaves the switch for the return below, which gives the function a result on every path.
    case CanonicalizedComponent::hash: break;
  }
  return parse_hash(value);
}

}  // namespace url_pattern::detail
