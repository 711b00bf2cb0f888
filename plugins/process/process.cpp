#include "plugins/process/process.h"

namespace quillora::plugins::process {
namespace {

class ProcessControl final : public shell::Plugin {
 public:
  ProcessControl() : Plugin("process") {}

 protected:
  [[nodiscard]] bool has_initialization() const override { return true; }
  [[nodiscard]] Result<void> read_settings(const nlohmann::json& entry) override { return expect_null(entry); }
};

}  // namespace

std::unique_ptr<shell::Plugin> init_process_control() { return std::make_unique<ProcessControl>(); }

}  // namespace quillora::plugins::process
