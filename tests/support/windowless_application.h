// A running application built from the real context, without a toolkit or a window, for tests of
// what plug-ins and the shell core do with it. Made once per test process and never destroyed.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "context/application_context.h"
#include "shell/application.h"
#include "shell/groups/builtin_groups.h"

namespace tests {

inline quillora::shell::Application& windowless_application() {
  static auto* app = [] {
    auto context = quillora::context::build_application_context(quillora::context::AssetTable{});
    return new quillora::shell::Application(
        std::make_unique<quillora::context::ApplicationContext>(std::move(*context)), "key",
        quillora::shell::StartEnvironment{});
  }();
  return *app;
}

// The same application with the shell's built-in command groups added, as the shell adds them.
inline quillora::shell::Application& windowless_application_with_groups() {
  static auto& app = []() -> quillora::shell::Application& {
    auto& app = windowless_application();
    for (auto& group : quillora::shell::builtin_groups(app)) {
      const auto added = app.add_plugin(std::move(group));
      EXPECT_TRUE(added.has_value()) << added.error().message;
    }
    return app;
  }();
  return app;
}

}  // namespace tests
