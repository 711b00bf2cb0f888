#include "plugins/single_instance/single_instance.h"

namespace quillora::plugins::single_instance {
namespace {

class SingleInstance final : public shell::Plugin {
 public:
  SingleInstance(Handler handler, std::optional<std::string> base_name)
      : Plugin("single-instance"), handler_(std::move(handler)), base_name_(std::move(base_name)) {}

 protected:
  [[nodiscard]] bool has_initialization() const override { return true; }
  // Reads nothing: only an absent or null entry is accepted. The session-bus guard itself is
  // set up here once it is built.
  [[nodiscard]] Result<void> read_settings(const nlohmann::json& entry) override { return expect_null(entry); }

 private:
  Handler handler_;
  std::optional<std::string> base_name_;
};

}  // namespace

std::unique_ptr<shell::Plugin> init_single_instance(Handler handler, std::optional<std::string> base_name) {
  return std::make_unique<SingleInstance>(std::move(handler), std::move(base_name));
}

}  // namespace quillora::plugins::single_instance
