/*
 * Renders the bridge pattern as fixed JSON text and looks up plug-in settings by name.
 */
#include "context/shell_config.h"

namespace quillora::context {

std::string SecuritySettings::pattern_json() const {
  return pattern == BridgePattern::brownfield ? R"({"pattern":"brownfield"})" : R"({"pattern":"isolation"})";
}

const nlohmann::json& ShellConfig::plugin_settings(std::string_view name) const {
  // Static, so the reference returned for an unknown name outlives the call.
  static const nlohmann::json null_value;
  auto found = plugins.find(std::string(name));
  return found == plugins.end() ? null_value : found->second;
}

}  // namespace quillora::context
