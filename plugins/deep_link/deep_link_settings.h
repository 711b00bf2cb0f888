// The deep-link service's settings, its entry "deep-link" of the plug-in settings, which names the
// schemes of the program's own links: {"desktop": {"schemes": ["quillora"]}}.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "standards/base/result.h"

namespace quillora::plugins::deep_link {

enum class Role { editor, viewer, shell, ql_generator, none };

// One desktop protocol: the schemes it claims, and descriptive members the desktop may use.
struct Protocol {
  std::vector<std::string> schemes;
  std::optional<std::vector<std::string>> domains;
  std::optional<std::string> name;
  std::optional<Role> role;
};

struct DeepLinkSettings {
  // Mobile associated domains: read and kept, unused on this system.
  std::vector<nlohmann::json> mobile;
  std::vector<Protocol> desktop;

  // The configured schemes of every protocol, in order.
  [[nodiscard]] std::vector<std::string> schemes() const;
};

// Reads the settings entry: null gives none; otherwise an object with "desktop" (one protocol
// description or an array of them) and "mobile" (an array); other members are ignored. An array
// of at most two elements reads as "mobile" then "desktop".
[[nodiscard]] Result<std::optional<DeepLinkSettings>> read_deep_link_settings(const nlohmann::json& entry);

}  // namespace quillora::plugins::deep_link
