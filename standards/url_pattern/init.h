// https://urlpattern.spec.whatwg.org/#process-a-urlpatterninit
// Fills and normalizes an init record, as a pattern (values kept as pattern text) or as an input
// to match (values canonicalized as a URL holds them).
#pragma once

#include "standards/base/result.h"
#include "standards/url_pattern/url_pattern.h"

namespace url_pattern::detail {

enum class InitType { pattern, url };

// The values that components not given in `init` (nor by its base URL) start from: nothing for a
// pattern, the empty string for an input.
[[nodiscard]] quillora::Result<Init> process_init(const Init& init, InitType type, const Init& defaults);

}  // namespace url_pattern::detail
