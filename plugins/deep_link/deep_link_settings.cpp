/*
 * Turns the plug-in's JSON settings entry into typed settings, checking shapes on the way down
 * from the entry to its protocols and their texts. Each reader returns a value or an error, and
 * the first error ends the reading, so no partly read settings get out. Values are checked for
 * type only; scheme texts are kept exactly as written.
 */
#include "plugins/deep_link/deep_link_settings.h"

#include <algorithm>
#include <array>
#include <utility>

#include "shell/plugin.h"

namespace quillora::plugins::deep_link {
namespace {

using shell::describe_json_type;

Result<std::vector<std::string>> read_texts(const nlohmann::json& value, std::string_view member) {
  if (!value.is_array()) return fail("{}: invalid type: {}, expected an array", member, describe_json_type(value));
  std::vector<std::string> texts;
  for (const auto& item : value) {
    if (!item.is_string()) return fail("{}: invalid type: {}, expected a string", member, describe_json_type(item));
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

// A member given as null counts as absent and keeps its default, but an unknown key fails the
// whole description. So {"schemes": null} reads as a protocol without schemes, while {"scheme":
// ["quillora"]} is an error.
Result<Protocol> read_protocol(const nlohmann::json& value) {
  if (!value.is_object()) return fail("invalid type: {}, expected a protocol description", describe_json_type(value));
  Protocol protocol;
  for (const auto& [key, member] : value.items()) {
    if (key == "schemes") {
      if (member.is_null()) continue;
      auto schemes = read_texts(member, key);
      if (!schemes) return std::unexpected(schemes.error());
      protocol.schemes = std::move(*schemes);
    } else if (key == "domains") {
      if (member.is_null()) continue;
      auto domains = read_texts(member, key);
      if (!domains) return std::unexpected(domains.error());
      protocol.domains = std::move(*domains);
    } else if (key == "name") {
      if (member.is_null()) continue;
      if (!member.is_string()) return fail("name: invalid type: {}, expected a string", describe_json_type(member));
      protocol.name = member.get<std::string>();
    } else if (key == "role") {
      if (member.is_null()) continue;
      static constexpr std::array<std::pair<std::string_view, Role>, 5> roles{
          {{"Editor", Role::editor}, {"Viewer", Role::viewer}, {"Shell", Role::shell},
           {"QLGenerator", Role::ql_generator}, {"None", Role::none}}};
      // A value that isn't a string takes the same path as an unknown name, so both end in one
      // error. Names match in exact case: "Editor" is found, "editor" is not.
      const auto* found = member.is_string()
                              ? std::ranges::find(roles, member.get<std::string>(), &std::pair<std::string_view, Role>::first)
                              : roles.end();
      if (found == roles.end()) return fail("role: unknown role {}", member.dump());
      protocol.role = found->second;
    } else {
      return fail("unknown field `{}` in a protocol description", key);
    }
  }
  return protocol;
}

Result<std::vector<Protocol>> read_desktop(const nlohmann::json& value) {
  // Tries the single description first, then the array. The detailed errors of both attempts are
  // dropped for the general one below, since it isn't known which form was meant. An empty array
  // is valid and gives no protocols; null fits neither form and fails.
  if (auto one = read_protocol(value)) return std::vector<Protocol>{std::move(*one)};
  if (value.is_array()) {
    std::vector<Protocol> protocols;
    bool all_read = true;
    for (const auto& item : value) {
      auto protocol = read_protocol(item);
      if (!protocol) {
        // One bad element rejects the array as a whole; the protocols read before it are
        // discarded.
        all_read = false;
        break;
      }
      protocols.push_back(std::move(*protocol));
    }
    if (all_read) return protocols;
  }
  return fail("desktop: the value is neither a protocol description nor an array of protocol descriptions");
}

Result<std::vector<nlohmann::json>> read_mobile(const nlohmann::json& value) {
  if (!value.is_array()) return fail("mobile: invalid type: {}, expected an array", describe_json_type(value));
  std::vector<nlohmann::json> domains;
  for (const auto& item : value) {
    if (!item.is_object())
      return fail("mobile: invalid type: {}, expected an associated domain", describe_json_type(item));
    // Only the outer type is checked; the object is kept as raw JSON, whatever its members.
    domains.push_back(item);
  }
  return domains;
}

}  // namespace

std::vector<std::string> DeepLinkSettings::schemes() const {
  std::vector<std::string> all;
  // Duplicates stay in the list: ["a", "b"] and ["b"] give a, b, b.
  for (const auto& protocol : desktop) all.insert(all.end(), protocol.schemes.begin(), protocol.schemes.end());
  return all;
}

Result<std::optional<DeepLinkSettings>> read_deep_link_settings(const nlohmann::json& entry) {
  if (entry.is_null()) return std::nullopt;
  // These point into `entry` rather than copying from it, and stay null for a part that wasn't
  // given, which then keeps its empty default below.
  const nlohmann::json* mobile = nullptr;
  const nlohmann::json* desktop = nullptr;
  if (entry.is_object()) {
    if (auto found = entry.find("mobile"); found != entry.end()) mobile = &*found;
    if (auto found = entry.find("desktop"); found != entry.end()) desktop = &*found;
  } else if (entry.is_array()) {
    // Position decides the meaning here: [[], {"schemes": ["quillora"]}] gives no mobile domains
    // and one desktop protocol, and a lone element is always "mobile".
    if (entry.size() > 2) return fail("invalid length {}, expected at most 2 elements", entry.size());
    if (entry.size() > 0) mobile = &entry[0];
    if (entry.size() > 1) desktop = &entry[1];
  } else {
    return fail("invalid type: {}, expected the deep-link settings", describe_json_type(entry));
  }
  DeepLinkSettings settings;
  if (mobile) {
    auto read = read_mobile(*mobile);
    if (!read) return std::unexpected(read.error());
    settings.mobile = std::move(*read);
  }
  if (desktop) {
    auto read = read_desktop(*desktop);
    if (!read) return std::unexpected(read.error());
    settings.desktop = std::move(*read);
  }
  return settings;
}

}  // namespace quillora::plugins::deep_link
