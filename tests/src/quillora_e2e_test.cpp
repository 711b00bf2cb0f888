// The real program, run as a child process.
#include <gtest/gtest.h>

#include "tests/support/child_process.h"

namespace {

using namespace std::chrono_literals;

TEST(Quillora, RunsToItsEndWithStatusZero) {
  const auto out = tests::run_child({QUILLORA_EXECUTABLE}, {}, 30s);
  EXPECT_FALSE(out.timed_out);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.err, "");
}

}  // namespace
