#include "shell/plugin.h"

namespace quillora::shell {

Result<void> Plugin::initialize(Application& app, const nlohmann::json& entry) {
  application_ = &app;
  if (!has_initialization() || initialized_) return {};
  // The step is taken whatever its outcome: it runs at most once in the plug-in's life.
  initialized_ = true;
  if (auto read = read_settings(entry); !read)
    return fail("Error deserializing 'plugins.{}' within your Velto configuration: {}", name_, read.error().message);
  return set_up(app);
}

Result<void> Plugin::expect_null(const nlohmann::json& entry) {
  if (entry.is_null()) return {};
  return fail("invalid type: {}, expected null", describe_json_type(entry));
}

std::string_view describe_json_type(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return "a number";
    case nlohmann::json::value_t::binary: return "binary data";
    case nlohmann::json::value_t::discarded: break;
  }
  return "an invalid value";
}

}  // namespace quillora::shell
