// A compiled-in value that does not parse stops the construction with the parser's error, which
// start-up turns into the fatal report. The constructions come from deliberately broken copies of
// the data, built only for tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/context/broken_contexts.h"

namespace {

TEST(BrokenData, TheConstructionGivesTheParsersError) {
  struct Case {
    const char* name;
    quillora::Result<quillora::context::ApplicationContext> (*build)(quillora::context::AssetTable);
    std::string message_begins;
  };
  const Case cases[] = {
      {"version", tests::build_broken_version, R"(compiled-in version "0.1.x" does not parse: )"},
      {"front end", tests::build_broken_front_end, R"(compiled-in address "https://[quillora/" does not parse: )"},
      {"dev server", tests::build_broken_dev_server,
       R"(compiled-in address "http://app.localhost:99999/" does not parse: )"},
      {"URL pattern", tests::build_broken_url_pattern,
       R"(compiled-in URL pattern "https://quillora.example/{*" does not parse: )"},
      {"window glob", tests::build_broken_window_glob, R"(compiled-in label glob "[main" does not parse: )"},
      // The construction stops at the first broken value: the version comes before the grants.
      {"version and glob", tests::build_broken_version_and_glob, R"(compiled-in version "1.0" does not parse: )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto context = c.build({});
    ASSERT_FALSE(context.has_value());
    const std::string& message = context.error().message;
    EXPECT_TRUE(message.starts_with(c.message_begins)) << message;
    EXPECT_GT(message.size(), c.message_begins.size()) << "the parser's own message is missing";
  }
}

TEST(BrokenData, FailuresAreReportedAtTheStartUpLocation) {
  EXPECT_EQ(quillora::context::construction_failure_location.file, "src/lib");
  EXPECT_EQ(quillora::context::construction_failure_location.line, 42u);
  EXPECT_EQ(quillora::context::construction_failure_location.column, 14u);
}

}  // namespace
