#include "plugins/opener/opener.h"

#include "shell/application.h"

namespace quillora::plugins::opener {
namespace {

class Opener final : public shell::Plugin {
 public:
  explicit Opener(LinkInterception interception) : Plugin("opener"), interception_(interception) {}

 protected:
  [[nodiscard]] bool has_initialization() const override { return true; }
  [[nodiscard]] Result<void> read_settings(const nlohmann::json& entry) override {
    return store_settings(entry, read_opener_settings, settings_);
  }

 private:
  LinkInterception interception_;
  OpenerSettings settings_;
};

}  // namespace

Result<OpenerSettings> read_opener_settings(const nlohmann::json& entry) {
  if (entry.is_null()) return OpenerSettings{};
  if (!entry.is_object()) return fail("invalid type: {}, expected an object", shell::describe_json_type(entry));
  OpenerSettings settings;
  if (const auto found = entry.find("requireLiteralLeadingDot"); found != entry.end() && !found->is_null()) {
    if (!found->is_boolean())
      return fail("requireLiteralLeadingDot: invalid type: {}, expected a boolean", shell::describe_json_type(*found));
    settings.require_literal_leading_dot = found->get<bool>();
  }
  return settings;
}

std::unique_ptr<shell::Plugin> build_opener(LinkInterception interception) {
  return std::make_unique<Opener>(interception);
}

}  // namespace quillora::plugins::opener
