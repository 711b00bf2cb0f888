#include "standards/url_pattern/canonicalization.h"

#include <cctype>

#include "standards/url/url.h"

namespace url_pattern::detail {
namespace {

// https://urlpattern.spec.whatwg.org/#create-a-dummy-url
// The URL "https://dummy.invalid/", built as the parser would build it.
url::URL create_dummy_url() {
  url::URL dummy;
  dummy.record.scheme = "https";
  dummy.record.host = url::Host{url::Host::Kind::domain, "dummy.invalid"};
  dummy.record.path = url::PathSegments{""};
  return dummy;
}

quillora::Result<url::URL> parse_with_state(std::string_view value, url::URL dummy_url, url::State state,
                                            std::string_view component) {
  if (auto parsed = url::basic_parse(value, dummy_url, state); !parsed) {
    return quillora::fail("\"{}\" is not a valid {}: {}", value, component, parsed.error().message);
  }
  return dummy_url;
}

}  // namespace

quillora::Result<std::string> canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  // 2. The value is parsed as the scheme of a whole URL.
  auto parse_result = url::parse(std::string(value) + "://dummy.invalid/");
  if (!parse_result) return quillora::fail("\"{}\" is not a valid protocol", value);
  return std::move(parse_result->record.scheme);
}

quillora::Result<std::string> canonicalize_username(std::string_view value) {
  if (value.empty()) return std::string();
  url::URL dummy_url = create_dummy_url();
  dummy_url.set_username(value);
  return std::move(dummy_url.record.username);
}

quillora::Result<std::string> canonicalize_password(std::string_view value) {
  if (value.empty()) return std::string();
  url::URL dummy_url = create_dummy_url();
  dummy_url.set_password(value);
  return std::move(dummy_url.record.password);
}

quillora::Result<std::string> canonicalize_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  auto dummy_url = parse_with_state(value, create_dummy_url(), url::State::hostname, "hostname");
  if (!dummy_url) return std::unexpected(dummy_url.error());
  return dummy_url->record.host ? std::move(dummy_url->record.host->serialization) : std::string();
}

quillora::Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  result.reserve(value.size());
  for (const char c : value) {
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '[' && c != ']' && c != ':') {
      return quillora::fail("\"{}\" is not a valid IPv6 hostname", value);
    }
    result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return result;
}

quillora::Result<std::string> canonicalize_port(std::string_view value, std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  // A new record rather than the dummy URL: no default port is dropped unless a protocol says so.
  url::URL dummy_url;
  if (protocol) dummy_url.record.scheme = std::string(*protocol);
  auto parsed = parse_with_state(value, std::move(dummy_url), url::State::port, "port");
  if (!parsed) return std::unexpected(parsed.error());
  return parsed->record.port ? std::to_string(*parsed->record.port) : std::string();
}

quillora::Result<std::string> canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  // 2-4: a relative value is parsed after "/-" and cut out again, so that it stays relative.
  const bool leading_slash = value[0] == '/';
  std::string modified_value = leading_slash ? "" : "/-";
  modified_value += value;
  url::URL dummy_url = create_dummy_url();
  dummy_url.record.path = url::PathSegments{};
  auto parsed = parse_with_state(modified_value, std::move(dummy_url), url::State::path_start, "pathname");
  if (!parsed) return std::unexpected(parsed.error());
  std::string result = parsed->pathname();
  if (!leading_slash) result.erase(0, 2);
  return result;
}

quillora::Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  url::URL dummy_url;
  dummy_url.record.path = std::string();
  auto parsed = parse_with_state(value, std::move(dummy_url), url::State::opaque_path, "pathname");
  if (!parsed) return std::unexpected(parsed.error());
  return parsed->pathname();
}

quillora::Result<std::string> canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  url::URL dummy_url = create_dummy_url();
  dummy_url.record.query = std::string();
  auto parsed = parse_with_state(value, std::move(dummy_url), url::State::query, "search");
  if (!parsed) return std::unexpected(parsed.error());
  return parsed->record.query.value_or("");
}

quillora::Result<std::string> canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  url::URL dummy_url = create_dummy_url();
  dummy_url.record.fragment = std::string();
  auto parsed = parse_with_state(value, std::move(dummy_url), url::State::fragment, "hash");
  if (!parsed) return std::unexpected(parsed.error());
  return parsed->record.fragment.value_or("");
}

}  // namespace url_pattern::detail
