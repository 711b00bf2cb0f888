// A running application built from the real context, without a toolkit or a window, for tests of
// what plug-ins and the shell core do with it. Made once per test process and never destroyed.
#pragma once

#include <memory>

#include "context/application_context.h"
#include "shell/application.h"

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

}  // namespace tests
