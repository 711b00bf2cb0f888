// The quick routes: exact shortcuts past the tokenizer, the URL parser and the regular-expression
// engine for the common shapes of patterns and values. Always taken in the program; conformance
// runs turn them off to check the full algorithms on the same data.
#pragma once

namespace url_pattern::detail {

[[nodiscard]] bool quick_routes_enabled();
void set_quick_routes_enabled(bool enabled);

}  // namespace url_pattern::detail
