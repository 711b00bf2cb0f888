// https://urlpattern.spec.whatwg.org/#canonicalization
// The encoding callbacks of the components: each runs a value through the URL parser (a dummy URL
// with the matching state override) and gives it back as a URL would hold it, or fails. Values that
// the parser would keep as they are (or only lowercase) skip it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "standards/base/result.h"

namespace url_pattern::detail {

// https://urlpattern.spec.whatwg.org/#canonicalize-a-protocol
[[nodiscard]] quillora::Result<std::string> canonicalize_protocol(std::string_view value);
// https://urlpattern.spec.whatwg.org/#canonicalize-a-username
[[nodiscard]] quillora::Result<std::string> canonicalize_username(std::string_view value);
// https://urlpattern.spec.whatwg.org/#canonicalize-a-password
[[nodiscard]] quillora::Result<std::string> canonicalize_password(std::string_view value);
// https://urlpattern.spec.whatwg.org/#canonicalize-a-hostname
[[nodiscard]] quillora::Result<std::string> canonicalize_hostname(std::string_view value);
// https://urlpattern.spec.whatwg.org/#canonicalize-an-ipv6-hostname
[[nodiscard]] quillora::Result<std::string> canonicalize_ipv6_hostname(std::string_view value);
// https://urlpattern.spec.whatwg.org/#canonicalize-a-port
[[nodiscard]] quillora::Result<std::string> canonicalize_port(std::string_view value,
                                                              std::optional<std::string_view> protocol = {});
// https://urlpattern.spec.whatwg.org/#canonicalize-a-pathname
[[nodiscard]] quillora::Result<std::string> canonicalize_pathname(std::string_view value);
// https://urlpattern.spec.whatwg.org/#canonicalize-an-opaque-pathname
[[nodiscard]] quillora::Result<std::string> canonicalize_opaque_pathname(std::string_view value);
// https://urlpattern.spec.whatwg.org/#canonicalize-a-search
[[nodiscard]] quillora::Result<std::string> canonicalize_search(std::string_view value);
// https://urlpattern.spec.whatwg.org/#canonicalize-a-hash
[[nodiscard]] quillora::Result<std::string> canonicalize_hash(std::string_view value);

enum class CanonicalizedComponent { protocol, username, password, hostname, port, pathname, opaque_pathname, search, hash };

// The canonicalization of `component` through the URL parser alone, with none of the quick routes
// above: tests and the fuzzer check that both give the same.
[[nodiscard]] quillora::Result<std::string> canonicalize_through_url_parser(CanonicalizedComponent component,
                                                                            std::string_view value);

}  // namespace url_pattern::detail
