/*
 * Acts on the outcome of claiming the application's bus name when the plug-in is set up. set_up
 * takes a claim left by accept_earlier_claim, or makes one itself, and then either keeps the name,
 * goes on without it, stops the start-up or ends the process. An owned claim moves into an
 * InstanceLock among the application's resources, and creating that lock is what starts the
 * serving of calls.
 */
#include "plugins/single_instance/single_instance.h"

#include <cstdlib>
#include <mutex>

#include <gio/gio.h>

#include "shell/application.h"
#include "standards/base/diagnostics.h"

namespace quillora::plugins::single_instance {
namespace {

constexpr const char* bus_service = "org.freedesktop.DBus";
constexpr const char* bus_path = "/org/freedesktop/DBus";

// The outcome the launcher found, kept until the guard starts.
std::mutex earlier_claim_lock;
// Empty when nothing was handed in and again once it has been taken, so a claim is used at most
// once.
std::optional<Claim> earlier_claim;

std::optional<Claim> take_earlier_claim() {
  const std::scoped_lock lock(earlier_claim_lock);
  return std::exchange(earlier_claim, std::nullopt);
}

// The first instance's hold on the name, kept in the application's resource table. Letting go of
// it gives the name up, waiting for the bus to confirm, so that a relaunched process finds the
// name free; then the object stops being served.
class InstanceLock final : public shell::Resource {
 public:
  InstanceLock(std::unique_ptr<ServedObject> object, std::string name, CallHandler handler)
      : object_(std::move(object)), name_(std::move(name)) {
    object_->start_serving(std::move(handler));
  }
  // The body runs before object_ is destroyed, so the connection that owns the name is still open
  // for the release. Errors are ignored, and the default time limit keeps a silent bus from
  // blocking the exit for good.
  ~InstanceLock() override {
    GVariant* released =
        g_dbus_connection_call_sync(object_->connection(), bus_service, bus_path, bus_service, "ReleaseName",
                                    g_variant_new("(s)", name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                                    nullptr, nullptr);
    if (released) g_variant_unref(released);
  }

 private:
  std::unique_ptr<ServedObject> object_;
  std::string name_;
};

class SingleInstance final : public shell::Plugin {
 public:
  SingleInstance(Handler handler, std::optional<std::string> base_name)
      : Plugin("single-instance"), handler_(std::move(handler)), base_name_(std::move(base_name)) {}

 protected:
  [[nodiscard]] bool has_initialization() const override { return true; }
  [[nodiscard]] Result<void> read_settings(const nlohmann::json& entry) override { return expect_null(entry); }
  [[nodiscard]] Result<void> set_up(shell::Application& app) override;

 private:
  Handler handler_;
  std::optional<std::string> base_name_;
};

Result<void> SingleInstance::set_up(shell::Application& app) {
  const std::string name = bus_name(base_name_.value_or(app.config().application_id));
  const std::string path = object_path(name);
  if (!g_dbus_is_name(name.c_str()) || g_dbus_is_unique_name(name.c_str()))
    return fail("invalid well-known bus name: {}", name);
  if (!g_variant_is_object_path(path.c_str())) return fail("invalid object path: {}", path);

  auto earlier = take_earlier_claim();
  // An earlier claim must have been made for this same `name`, since InstanceLock later releases
  // the name computed here.
  Claim claim = earlier ? std::move(*earlier)
                        : claim_name(session_bus_address(), name, path, app.start_environment().arguments);
  switch (claim.kind) {
    case Claim::Kind::owned:
      // The handler captures this plug-in, which must therefore outlive the resource. It runs on
      // the serving thread, and a call that finds no application is dropped but still answered.
      app.resources().add(std::make_shared<InstanceLock>(
          std::move(claim.object), name, [this](std::vector<std::string> arguments, std::string working_directory) {
            if (shell::Application* running = application())
              handler_(*running, std::move(arguments), std::move(working_directory));
          }));
      return {};
    case Claim::Kind::unavailable:
      diagnostics::warn("{}", claim.message);
      return {};
    case Claim::Kind::failed:
      return fail("{}", claim.message);
    case Claim::Kind::handed_over:
      break;
  }
  // Reached only after a hand-over. std::exit does not unwind the stack, so the application's
  // clean-up has to be called first; set_up never returns on this path.
  app.clean_up_before_exit();
  std::exit(0);
}

}  // namespace

// Call this before the plug-in is set up; otherwise set_up finds nothing and asks the bus itself.
// A second call replaces a claim not yet taken.
void accept_earlier_claim(Claim claim) {
  const std::scoped_lock lock(earlier_claim_lock);
  earlier_claim = std::move(claim);
}

std::unique_ptr<shell::Plugin> init_single_instance(Handler handler, std::optional<std::string> base_name) {
  return std::make_unique<SingleInstance>(std::move(handler), std::move(base_name));
}

}  // namespace quillora::plugins::single_instance
