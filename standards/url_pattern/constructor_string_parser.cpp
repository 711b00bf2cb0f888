#include "standards/url_pattern/url_pattern.h"

namespace url_pattern {

quillora::Result<Init> parse_constructor_string(std::string_view) { return quillora::fail("not implemented yet"); }

}  // namespace url_pattern
