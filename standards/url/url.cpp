// https://url.spec.whatwg.org/#url-serializing, the URL API's getters and setters, and origins.
#include <array>

#include "standards/url/internal.h"

namespace url {
namespace {

struct SpecialScheme {
  std::string_view scheme;
  std::optional<std::uint16_t> port;
};

// https://url.spec.whatwg.org/#special-scheme
constexpr std::array<SpecialScheme, 6> special_schemes{{
    {"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}}};

void append_path(std::string& output, const Path& path) {
  // https://url.spec.whatwg.org/#url-path-serializer
  if (const auto* opaque = std::get_if<std::string>(&path)) {
    output += *opaque;
    return;
  }
  for (const auto& segment : std::get<PathSegments>(path)) {
    output += '/';
    output += segment;
  }
}

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  for (const auto& special : special_schemes) {
    if (special.scheme == scheme) return true;
  }
  return false;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  for (const auto& special : special_schemes) {
    if (special.scheme == scheme) return special.port;
  }
  return std::nullopt;
}

bool URL::is_special() const { return is_special_scheme(record.scheme); }

bool URL::cannot_have_username_password_port() const {
  return !record.host || record.host->kind == Host::Kind::empty || record.scheme == "file";
}

// https://url.spec.whatwg.org/#concept-url-serializer
std::string URL::href(ExcludeFragment exclude_fragment) const {
  std::string output;
  output.reserve(record.scheme.size() + 32);
  // 1. Let output be url's scheme and U+003A (:) concatenated.
  output += record.scheme;
  output += ':';
  // 2. If url's host is non-null: "//", the credentials, the host and the port.
  if (record.host) {
    output += "//";
    if (includes_credentials()) {
      output += record.username;
      if (!record.password.empty()) {
        output += ':';
        output += record.password;
      }
      output += '@';
    }
    output += record.host->serialization;
    if (record.port) fmt::format_to(std::back_inserter(output), ":{}", *record.port);
  }
  // 3. If url's host is null, url does not have an opaque path, url's path's size is greater than
  // 1, and url's path[0] is the empty string, then append U+002F (/) followed by U+002E (.).
  if (const auto* segments = std::get_if<PathSegments>(&record.path);
      !record.host && segments != nullptr && segments->size() > 1 && segments->front().empty()) {
    output += "/.";
  }
  // 4. Append the result of URL path serializing url to output.
  append_path(output, record.path);
  // 5-6. The query and the fragment.
  if (record.query) {
    output += '?';
    output += *record.query;
  }
  if (exclude_fragment == ExcludeFragment::no && record.fragment) {
    output += '#';
    output += *record.fragment;
  }
  return output;
}

// https://url.spec.whatwg.org/#dom-url-protocol
std::string URL::protocol() const { return record.scheme + ":"; }

// https://url.spec.whatwg.org/#dom-url-host
std::string URL::host() const {
  if (!record.host) return {};
  if (!record.port) return record.host->serialization;
  return fmt::format("{}:{}", record.host->serialization, *record.port);
}

// https://url.spec.whatwg.org/#dom-url-hostname
std::string URL::hostname() const { return record.host ? record.host->serialization : std::string(); }

// https://url.spec.whatwg.org/#dom-url-port
std::string URL::port() const { return record.port ? fmt::format("{}", *record.port) : std::string(); }

// https://url.spec.whatwg.org/#dom-url-pathname
std::string URL::pathname() const {
  std::string output;
  append_path(output, record.path);
  return output;
}

// https://url.spec.whatwg.org/#dom-url-search
std::string URL::search() const { return record.query && !record.query->empty() ? "?" + *record.query : std::string(); }

// https://url.spec.whatwg.org/#dom-url-hash
std::string URL::hash() const {
  return record.fragment && !record.fragment->empty() ? "#" + *record.fragment : std::string();
}

// https://url.spec.whatwg.org/#set-the-username
void URL::set_username(std::string_view value) { record.username = utf8_percent_encode(value, EncodeSet::userinfo); }

// https://url.spec.whatwg.org/#set-the-password
void URL::set_password(std::string_view value) { record.password = utf8_percent_encode(value, EncodeSet::userinfo); }

// https://url.spec.whatwg.org/#concept-url-origin
Origin origin(const URL& url) {
  const std::string& scheme = url.record.scheme;
  // "blob": the origin of the URL in its path, when that is an http(s) URL.
  if (scheme == "blob") {
    const auto path_url = parse(url.pathname());
    if (path_url && (path_url->record.scheme == "http" || path_url->record.scheme == "https")) return origin(*path_url);
    return Origin{};
  }
  // "ftp", "http", "https", "ws", "wss": the tuple (scheme, host, port, null).
  if (scheme == "ftp" || scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss") {
    return Origin{Origin::Tuple{scheme, url.record.host.value_or(Host{}), url.record.port}};
  }
  // "file" and every other scheme: an opaque origin.
  return Origin{};
}

// https://html.spec.whatwg.org/multipage/browsers.html#ascii-serialisation-of-an-origin
std::string Origin::serialize() const {
  if (!tuple) return "null";
  std::string output = tuple->scheme + "://" + tuple->host.serialization;
  if (tuple->port) fmt::format_to(std::back_inserter(output), ":{}", *tuple->port);
  return output;
}

}  // namespace url
