// The opener, the plug-in "opener": hands the page's addresses to the user's own applications.
// Its command "open_url" checks the address against the opener scope and starts a launcher; with
// link interception on, its page script turns qualifying link clicks into that command. Its
// settings entry is absent here (null); an object may set "requireLiteralLeadingDot".
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/bridge.h"
#include "shell/plugin.h"
#include "standards/base/result.h"

namespace quillora::plugins::opener {

// Whether the opener's link-click script turns qualifying link clicks into its command.
enum class LinkInterception { off, on };

struct OpenerSettings {
  std::optional<bool> require_literal_leading_dot;
};

// The opener's state in the application's state registry: its settings.
struct OpenerState {
  OpenerSettings settings;
};

// Reads the opener's settings entry: null, or an object whose "requireLiteralLeadingDot" is a
// boolean when present; other members are ignored.
[[nodiscard]] Result<OpenerSettings> read_opener_settings(const nlohmann::json& entry);

// The link-click script, as the page bridge injects it.
[[nodiscard]] std::string_view link_click_script();

// The command group "opener" over `bridge`: "open_url" runs on the async runtime, reading its
// command scope and the group's global scope, then "url" and "with".
[[nodiscard]] std::unique_ptr<bridge::CommandGroup> make_opener_group(bridge::Bridge& bridge);

[[nodiscard]] std::unique_ptr<shell::Plugin> build_opener(LinkInterception interception);

}  // namespace quillora::plugins::opener
