// The opener, the plug-in "opener": hands the page's addresses to the user's own applications.
// Its settings entry is absent here (null); an object may set "requireLiteralLeadingDot".
#pragma once

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "shell/plugin.h"
#include "standards/base/result.h"

namespace quillora::plugins::opener {

// Whether the opener's link-click script turns qualifying link clicks into its command.
enum class LinkInterception { off, on };

struct OpenerSettings {
  std::optional<bool> require_literal_leading_dot;
};

// Reads the opener's settings entry: null, or an object whose "requireLiteralLeadingDot" is a
// boolean when present; other members are ignored.
[[nodiscard]] Result<OpenerSettings> read_opener_settings(const nlohmann::json& entry);

[[nodiscard]] std::unique_ptr<shell::Plugin> build_opener(LinkInterception interception);

}  // namespace quillora::plugins::opener
