// WHATWG URL (https://url.spec.whatwg.org/): the URL record, the basic URL parser (with its state
// override form), the serializer, hosts, origins, percent-encoding and the API getters.
//
//   auto link = url::parse("QUILLORA://Open");        // Result<URL>
//   link->href();                                      // "quillora://Open"
//   url::origin(*url::parse("https://a.example:443/x")).serialize();  // "https://a.example"
//
// Input is UTF-8; bytes that are not valid UTF-8 read as U+FFFD, as a UTF-8 decoder would give them.
// Validation errors that the standard does not treat as failures are not reported. Every function
// may be called from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "standards/base/result.h"

namespace url {

// https://url.spec.whatwg.org/#concept-host
// A host, kept as its serialization (https://url.spec.whatwg.org/#concept-host-serializer): an ASCII
// domain, an opaque host, an empty host, dotted-decimal IPv4 or bracketed compressed IPv6 text.
struct Host {
  enum class Kind : std::uint8_t { domain, ipv4, ipv6, opaque, empty };

  Kind kind = Kind::empty;
  std::string serialization;

  [[nodiscard]] bool is_domain() const { return kind == Kind::domain; }
  friend bool operator==(const Host&, const Host&) = default;
};

// https://url.spec.whatwg.org/#concept-url-path: a list of segments, or one opaque text
// (for URLs such as "mailto:a@b.example" or "quillora:open").
using PathSegments = std::vector<std::string>;
using Path = std::variant<PathSegments, std::string>;

// https://url.spec.whatwg.org/#concept-url
// The URL record itself. Its members are public so that the state-override form of the parser can
// be run on records that callers set up (as URL Pattern's canonicalisation does).
struct Record {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<Host> host;
  std::optional<std::uint16_t> port;
  Path path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  friend bool operator==(const Record&, const Record&) = default;
};

enum class ExcludeFragment { no, yes };

// A parsed URL: its record, the serializer and the getters of the URL API
// (https://url.spec.whatwg.org/#api). Getters return new strings.
class URL {
 public:
  Record record;

  // https://url.spec.whatwg.org/#url-serializing
  [[nodiscard]] std::string href(ExcludeFragment exclude_fragment = ExcludeFragment::no) const;

  [[nodiscard]] std::string protocol() const;  // scheme followed by ":"
  [[nodiscard]] std::string username() const { return record.username; }
  [[nodiscard]] std::string password() const { return record.password; }
  [[nodiscard]] std::string host() const;      // host, and ":" port when there is a port
  [[nodiscard]] std::string hostname() const;  // host only
  [[nodiscard]] std::string port() const;      // "" when there is none
  [[nodiscard]] std::string pathname() const;  // https://url.spec.whatwg.org/#url-path-serializer
  [[nodiscard]] std::string search() const;    // "" or "?" query
  [[nodiscard]] std::string hash() const;      // "" or "#" fragment

  // https://url.spec.whatwg.org/#set-the-username and #set-the-password
  void set_username(std::string_view value);
  void set_password(std::string_view value);

  // https://url.spec.whatwg.org/#url-opaque-path
  [[nodiscard]] bool has_opaque_path() const { return std::holds_alternative<std::string>(record.path); }
  // https://url.spec.whatwg.org/#is-special
  [[nodiscard]] bool is_special() const;
  // https://url.spec.whatwg.org/#include-credentials
  [[nodiscard]] bool includes_credentials() const { return !record.username.empty() || !record.password.empty(); }
  // https://url.spec.whatwg.org/#cannot-have-a-username-password-port
  [[nodiscard]] bool cannot_have_username_password_port() const;

  friend bool operator==(const URL&, const URL&) = default;
};

// https://url.spec.whatwg.org/#url-parsing
// The URL parser: the basic URL parser with no URL and no state override. `base` resolves relative
// references; with no base only absolute URLs parse.
[[nodiscard]] quillora::Result<URL> parse(std::string_view input, const URL* base = nullptr);

// https://url.spec.whatwg.org/#scheme-start-state and the states that follow it.
enum class State : std::uint8_t {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  hostname,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

// The state's name as the standard writes it ("scheme start state"), for traces and messages.
[[nodiscard]] std::string_view to_string(State state);

// https://url.spec.whatwg.org/#concept-basic-url-parser
// The basic URL parser given `url` and a state override: modifies `url` in place. Success also
// covers the cases where the standard returns early and leaves `url` as it was.
[[nodiscard]] quillora::Result<void> basic_parse(std::string_view input, URL& url, State state_override);

// https://url.spec.whatwg.org/#special-scheme
[[nodiscard]] bool is_special_scheme(std::string_view scheme);
// https://url.spec.whatwg.org/#default-port (none for "file" and for schemes that are not special)
[[nodiscard]] std::optional<std::uint16_t> default_port(std::string_view scheme);

// https://url.spec.whatwg.org/#concept-host-parser
enum class IsOpaque { no, yes };
[[nodiscard]] quillora::Result<Host> parse_host(std::string_view input, IsOpaque is_opaque = IsOpaque::no);

// https://url.spec.whatwg.org/#concept-domain-to-ascii (UTS #46 through ICU, with the standard's options)
enum class BeStrict { no, yes };
[[nodiscard]] quillora::Result<std::string> domain_to_ascii(std::string_view domain, BeStrict be_strict = BeStrict::no);

// https://url.spec.whatwg.org/#concept-origin
// An origin: opaque, or a tuple of scheme, host and port. Opaque origins are never the same origin
// as anything, themselves included, since each stands for a fresh unique one.
struct Origin {
  struct Tuple {
    std::string scheme;
    Host host;
    std::optional<std::uint16_t> port;
    friend bool operator==(const Tuple&, const Tuple&) = default;
  };
  std::optional<Tuple> tuple;  // absent for an opaque origin

  [[nodiscard]] bool is_opaque() const { return !tuple.has_value(); }
  // https://url.spec.whatwg.org/#ascii-serialisation-of-an-origin ("null" for an opaque origin)
  [[nodiscard]] std::string serialize() const;
  // https://html.spec.whatwg.org/multipage/browsers.html#same-origin
  [[nodiscard]] bool same_origin(const Origin& other) const { return tuple && other.tuple && *tuple == *other.tuple; }
};

// https://url.spec.whatwg.org/#concept-url-origin
[[nodiscard]] Origin origin(const URL& url);

// https://url.spec.whatwg.org/#percent-encoded-bytes
enum class EncodeSet : std::uint8_t {
  c0_control,                         // #c0-control-percent-encode-set
  fragment,                           // #fragment-percent-encode-set
  query,                              // #query-percent-encode-set
  special_query,                      // #special-query-percent-encode-set
  path,                               // #path-percent-encode-set
  userinfo,                           // #userinfo-percent-encode-set
  component,                          // #component-percent-encode-set
  application_x_www_form_urlencoded,  // #application-x-www-form-urlencoded-percent-encode-set
};

// Whether the code point `c` is in `set`.
[[nodiscard]] bool in_encode_set(char32_t c, EncodeSet set);

enum class SpaceAsPlus { no, yes };
// https://url.spec.whatwg.org/#string-utf-8-percent-encode
[[nodiscard]] std::string utf8_percent_encode(std::string_view input, EncodeSet set, SpaceAsPlus space_as_plus = SpaceAsPlus::no);
// https://url.spec.whatwg.org/#percent-decode (bytes in, bytes out)
[[nodiscard]] std::string percent_decode(std::string_view input);

}  // namespace url
