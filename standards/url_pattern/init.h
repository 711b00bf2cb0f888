// https://urlpattern.spec.whatwg.org/#process-a-urlpatterninit
// Fills and normalizes an init record, as a pattern (values kept as pattern text) or as an input
// to match (values canonicalized as a URL holds them).
#pragma once

#include "standards/base/result.h"
#include "standards/url_pattern/url_pattern.h"

namespace url_pattern::detail {

enum class InitType { pattern, url };

// Components given neither by `init` nor by its base URL are left out of a pattern (they become
// "*") and are empty in an input, as the standard's two callers ask.
[[nodiscard]] quillora::Result<Init> process_init(const Init& init, InitType type);

}  // namespace url_pattern::detail
