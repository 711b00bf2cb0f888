/*
 * Turns an init record into one whose components are ready for use, either canonicalized as parts
 * of a URL or, for InitType::pattern, kept as pattern text with light trimming. Values arrive in
 * two passes: first those inherited from the base URL, then the ones given, which overwrite them.
 * The protocol is settled before the port and pathname, because their processing depends on it.
 * The first component that fails ends the work with its error.
 */
#include "standards/url_pattern/init.h"

#include "standards/url/url.h"
#include "standards/url_pattern/canonicalization.h"
#include "standards/url_pattern/pattern_parser.h"

namespace url_pattern::detail {
namespace {

// https://urlpattern.spec.whatwg.org/#process-a-base-url-string
std::string process_base_url_string(std::string_view input, InitType type) {
  if (type != InitType::pattern) return std::string(input);
  // Text from a URL is literal, so it is escaped before it joins a pattern; otherwise a "(" or "*"
  // in a base path would act as syntax.
  return escape_pattern_string(input);
}

// https://urlpattern.spec.whatwg.org/#is-an-absolute-pathname
bool is_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::url) return false;
  if (input.size() < 2) return false;
  // In a pattern the first slash may be escaped or open a group, so "\/a" and "{/a}?" are absolute
  // as well.
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

// https://urlpattern.spec.whatwg.org/#process-protocol-for-init
quillora::Result<std::string> process_protocol(std::string_view value, InitType type) {
  // Drops one trailing ":", so "https:" and "https" give the same result.
  if (value.ends_with(':')) value.remove_suffix(1);
  if (type == InitType::pattern) return std::string(value);
  return canonicalize_protocol(value);
}

// https://urlpattern.spec.whatwg.org/#process-username-for-init and the same for the password,
// hostname and port.
quillora::Result<std::string> process_as_is_or(std::string_view value, InitType type,
                                               quillora::Result<std::string> (*canonicalize)(std::string_view)) {
  if (type == InitType::pattern) return std::string(value);
  return canonicalize(value);
}

// https://urlpattern.spec.whatwg.org/#process-port-for-init
quillora::Result<std::string> process_port(std::string_view value, std::string_view protocol, InitType type) {
  if (type == InitType::pattern) return std::string(value);
  return canonicalize_port(value, protocol);
}

// https://urlpattern.spec.whatwg.org/#process-pathname-for-init
quillora::Result<std::string> process_pathname(std::string_view value, std::string_view protocol, InitType type) {
  if (type == InitType::pattern) return std::string(value);
  // With no protocol known the path is treated like that of a special scheme; only a non-empty,
  // non-special protocol makes it opaque.
  if (protocol.empty() || url::is_special_scheme(protocol)) return canonicalize_pathname(value);
  return canonicalize_opaque_pathname(value);
}

// https://urlpattern.spec.whatwg.org/#process-search-for-init and #process-hash-for-init
quillora::Result<std::string> process_after_prefix(std::string_view value, char prefix, InitType type,
                                                   quillora::Result<std::string> (*canonicalize)(std::string_view)) {
  if (value.starts_with(prefix)) value.remove_prefix(1);
  if (type == InitType::pattern) return std::string(value);
  return canonicalize(value);
}

// Stores a processed value, or hands its error on.
bool assign(std::optional<std::string>& member, quillora::Result<std::string> value, quillora::Error& error) {
  // On failure `member` keeps its value and `error` receives the cause. The bool result lets
  // callers test that a component is given and process it in one condition.
  if (!value) {
    error = std::move(value.error());
    return false;
  }
  member = std::move(*value);
  return true;
}

}  // namespace

quillora::Result<Init> process_init(const Init& init, InitType type) {
  // 1-9
  Init result;
  // For a URL, components that are neither given nor inherited come out as empty text. For a
  // pattern they stay unset, so a caller can tell them from empty ones.
  if (type == InitType::url) {
    for (auto* member : {&result.protocol, &result.username, &result.password, &result.hostname, &result.port,
                         &result.pathname, &result.search, &result.hash}) {
      member->emplace();
    }
  }
  // 10-11: components inherited from the base URL, each only when nothing before it is given.
  std::optional<url::URL> base_url;
  if (init.base_url) {
    auto parsed = url::parse(*init.base_url);
    if (!parsed) return quillora::fail("the base URL \"{}\" is not a valid URL", *init.base_url);
    base_url = std::move(*parsed);
    const url::Record& base = base_url->record;
    // Each flag includes the one before it, so a given component stops the inheritance of itself
    // and of what follows. With only a pathname given, the base still supplies protocol, hostname
    // and port, but no search or hash.
    const bool given_until_hostname = init.protocol || init.hostname;
    const bool given_until_port = given_until_hostname || init.port;
    const bool given_until_pathname = given_until_port || init.pathname;
    const bool given_until_search = given_until_pathname || init.search;
    if (!init.protocol) result.protocol = process_base_url_string(base.scheme, type);
    // A pattern does not inherit credentials. For a URL, a given protocol, hostname or port stops
    // them too, and a given username also keeps the base password out.
    if (type != InitType::pattern && !given_until_port && !init.username) {
      result.username = process_base_url_string(base.username, type);
    }
    if (type != InitType::pattern && !given_until_port && !init.username && !init.password) {
      result.password = process_base_url_string(base.password, type);
    }
    if (!given_until_hostname) {
      // A base without a host, such as a "data:" URL, gives an empty hostname.
      result.hostname = process_base_url_string(base.host ? base.host->serialization : "", type);
    }
    // The port needs no escaping, as it consists of digits; a base without one gives empty text.
    if (!given_until_port) result.port = base.port ? std::to_string(*base.port) : "";
    if (!given_until_pathname) result.pathname = process_base_url_string(base_url->pathname(), type);
    if (!given_until_search) result.search = process_base_url_string(base.query.value_or(""), type);
    if (!given_until_search && !init.hash) result.hash = process_base_url_string(base.fragment.value_or(""), type);
  }
  // 12-20: the components given.
  quillora::Error error;
  if (init.protocol && !assign(result.protocol, process_protocol(*init.protocol, type), error)) return std::unexpected(error);
  if (init.username && !assign(result.username, process_as_is_or(*init.username, type, canonicalize_username), error)) {
    return std::unexpected(error);
  }
  if (init.password && !assign(result.password, process_as_is_or(*init.password, type, canonicalize_password), error)) {
    return std::unexpected(error);
  }
  if (init.hostname && !assign(result.hostname, process_as_is_or(*init.hostname, type, canonicalize_hostname), error)) {
    return std::unexpected(error);
  }
  // Read only now, when the protocol is final, whether given or inherited. It is empty for a
  // pattern that has neither.
  const std::string result_protocol = result.protocol.value_or("");
  if (init.port && !assign(result.port, process_port(*init.port, result_protocol, type), error)) {
    return std::unexpected(error);
  }
  if (init.pathname) {
    std::string pathname = *init.pathname;
    // 18.2: a relative pathname is resolved against the base URL's directory.
    if (base_url && !base_url->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
      // With the base path "/a/b" and the pathname "c", the last slash is at 2, so "/a/" is put in
      // front and the result is "/a/c". For a pattern only the base part is escaped; the given
      // pathname keeps its syntax.
      const std::string base_url_path = process_base_url_string(base_url->pathname(), type);
      if (const auto slash_index = base_url_path.rfind('/'); slash_index != std::string::npos) {
        pathname = base_url_path.substr(0, slash_index + 1) + pathname;
      }
    }
    if (!assign(result.pathname, process_pathname(pathname, result_protocol, type), error)) return std::unexpected(error);
  }
  if (init.search && !assign(result.search, process_after_prefix(*init.search, '?', type, canonicalize_search), error)) {
    return std::unexpected(error);
  }
  if (init.hash && !assign(result.hash, process_after_prefix(*init.hash, '#', type, canonicalize_hash), error)) {
    return std::unexpected(error);
  }
  return result;
}

}  // namespace url_pattern::detail
