#include "standards/url_pattern/canonicalization.h"

namespace url_pattern::detail {

quillora::Result<std::string> canonicalize_protocol(std::string_view value) { return std::string(value); }
quillora::Result<std::string> canonicalize_username(std::string_view value) { return std::string(value); }
quillora::Result<std::string> canonicalize_password(std::string_view value) { return std::string(value); }
quillora::Result<std::string> canonicalize_hostname(std::string_view value) { return std::string(value); }
quillora::Result<std::string> canonicalize_ipv6_hostname(std::string_view value) { return std::string(value); }
quillora::Result<std::string> canonicalize_port(std::string_view value, std::optional<std::string_view>) {
  return std::string(value);
}
quillora::Result<std::string> canonicalize_pathname(std::string_view value) { return std::string(value); }
quillora::Result<std::string> canonicalize_opaque_pathname(std::string_view value) { return std::string(value); }
quillora::Result<std::string> canonicalize_search(std::string_view value) { return std::string(value); }
quillora::Result<std::string> canonicalize_hash(std::string_view value) { return std::string(value); }

}  // namespace url_pattern::detail
