// The single-instance guard's names and the session bus it looks for. (The guard itself, with a
// first instance and later launches on a private bus, is shown by the program's end-to-end tests.)
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "plugins/single_instance/single_instance.h"

namespace {

using namespace quillora::plugins::single_instance;

TEST(SingleInstance, TheBusNameAndItsObjectPath) {
  struct Case {
    const char* base;
    const char* name;
    const char* path;
  };
  for (const auto& c : {Case{"com.quillora.app", "com.quillora.app.SingleInstance", "/com/quillora/app/SingleInstance"},
                        Case{"org.my-app", "org.my-app.SingleInstance", "/org/my_app/SingleInstance"},
                        Case{"/rooted", "/rooted.SingleInstance", "/rooted/SingleInstance"}}) {
    EXPECT_EQ(bus_name(c.base), c.name);
    EXPECT_EQ(object_path(bus_name(c.base)), c.path) << c.base;
  }
}

// Sets or removes an environment variable for the length of a scope.
class Variable {
 public:
  Variable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~Variable() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SingleInstance, TheSessionBusAddressComesFromTheEnvironmentElseTheRuntimeDirectory) {
  struct Case {
    std::optional<std::string> address, runtime;
    std::string expected;
  };
  const std::string user_bus = fmt::format("unix:path=/run/user/{}/bus", geteuid());
  for (const auto& c : {Case{"unix:path=/tmp/bus", "/run/elsewhere", "unix:path=/tmp/bus"},
                        Case{"not an address", std::nullopt, "not an address"},  // refused later, with its warning
                        Case{"unix:path=/tmp/\xff", "/run/elsewhere", "unix:path=/run/elsewhere/bus"},
                        Case{std::nullopt, "/run/elsewhere", "unix:path=/run/elsewhere/bus"},
                        Case{std::nullopt, std::nullopt, user_bus}}) {
    const Variable address("DBUS_SESSION_BUS_ADDRESS", c.address);
    const Variable runtime("XDG_RUNTIME_DIR", c.runtime);
    EXPECT_EQ(session_bus_address(), c.expected);
  }
}

}  // namespace
