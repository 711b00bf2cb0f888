// The real application context, built once for the tests of one program.
//
//   const ShellConfig& config = tests::built_context().config;
#pragma once

#include <gtest/gtest.h>

#include "context/application_context.h"

namespace tests {

inline const quillora::context::ApplicationContext& built_context() {
  static const quillora::context::ApplicationContext built = [] {
    auto result = quillora::context::build_application_context({});
    EXPECT_TRUE(result.has_value()) << result.error().message;
    return std::move(*result);
  }();
  return built;
}

}  // namespace tests
