// Reading update manifests: the strict reading of the members, and the bounds on what a body may be.
#include "plugins/updater/manifest.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using namespace quillora::plugins::updater;

// The manifest read from `text`, or the error text.
std::string read(std::string_view text) {
  auto body = parse_manifest_body(text);
  if (!body) return body.error().message;
  auto manifest = read_manifest(*body);
  if (!manifest) return manifest.error().message;
  return "version " + manifest->version.to_string();
}

TEST(UpdateManifest, ReadsStrictly) {
  const struct {
    std::string_view body;
    std::string expected;
  } cases[] = {
      {R"({"version":"1.2.3","url":"https://a.example/p","signature":"c2ln"})", "version 1.2.3"},
      {R"({"name":"vv1.2.3","url":"https://a.example/p","signature":"c2ln","other":[1,2]})", "version 1.2.3"},
      {R"({"version":"1.2.3","platforms":{"linux-x86_64":{"url":"https://a.example/p","signature":"c2ln","x":1}},"url":5})",
       "invalid type: integer `5`, expected a URL"},
      {R"({"version":"1.2.3","platforms":null,"url":"https://a.example/p","signature":"c2ln","notes":null,"pub_date":null})",
       "version 1.2.3"},
      {R"({"version":"1.2.3","version":"1.2.4","url":"https://a.example/p","signature":"c2ln"})", "duplicate field `version`"},
      {R"({"version":"1.2.3","name":"1.2.4","url":"https://a.example/p","signature":"c2ln"})", "duplicate field `version`"},
      {R"({"version":"1.2.3","url":"https://a.example/p","signature":"c2ln","extra":1,"extra":2})", "version 1.2.3"},
      {R"({"version":"1.2.3","platforms":{"linux-x86_64":{"url":"https://a.example/p","url":"https://a.example/q","signature":"s"}}})",
       "duplicate field `url`"},
      {R"({"version":"1.2.3","platforms":{"a":{"url":"https://a.example/p","signature":"s"},"a":{"url":"https://a.example/q","signature":"s"}}})",
       "version 1.2.3"},
      {R"({"version":"1.2.3","platforms":{"":{"url":"https://a.example/p","signature":"s","notes":1,"notes":2}}})",
       "version 1.2.3"},
      {R"({"url":"https://a.example/p","signature":"c2ln"})", "missing field `version`"},
      {R"({"version":7,"url":"https://a.example/p","signature":"c2ln"})", "invalid type: integer `7`, expected a string"},
      {R"({"version":"1.2","url":"https://a.example/p","signature":"c2ln"})", semver::parse("1.2").error().message},
      {R"({"version":"1.2.3","signature":"c2ln"})", "the `url` field was not set on the updater response"},
      {R"({"version":"1.2.3","url":"https://a.example/p"})", "the `signature` field was not set on the updater response"},
      {R"({"version":"1.2.3","url":"/p","signature":"c2ln"})", url::parse("/p").error().message},
      {R"({"version":"1.2.3","platforms":{"linux-x86_64":{"signature":"s"}}})", "missing field `url`"},
      {R"({"version":"1.2.3","platforms":{"linux-x86_64":{"url":"https://a.example/p"}}})", "missing field `signature`"},
      {R"({"version":"1.2.3","platforms":[]})", "invalid type: sequence, expected a map of targets"},
      {R"({"version":"1.2.3","notes":["n"],"url":"https://a.example/p","signature":"c2ln"})",
       "invalid type: sequence, expected a string"},
      {R"({"version":"1.2.3","pub_date":"2024-02-30T00:00:00Z","url":"https://a.example/p","signature":"c2ln"})",
       "day out of range at 8"},
      {R"(["version"])", "invalid type: sequence, expected an update manifest"},
      {R"({"version":"1.2.3"} trailing)", "error decoding response body"},
      {"{\"version\":\"1.2.3\xff\"}", "error decoding response body"},
      {"", "error decoding response body"},
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(read(body), expected) << body;
}

TEST(UpdateManifest, KeepsEveryValueAsServed) {
  const std::string text =
      R"({"version":"1.2.3","zz":{"b":1,"a":[true,null,1.5,-7,18446744073709551615,"\u00e9\ud83d\ude00"]},)"
      R"("url":"https://a.example/p","signature":"c2ln","zz":{"last":"kept"}})";
  const auto body = parse_manifest_body(text);
  ASSERT_TRUE(body);
  EXPECT_EQ(body->value, nlohmann::json::parse(text));
  EXPECT_EQ(body->value["zz"], nlohmann::json({{"last", "kept"}}));
}

TEST(UpdateManifest, ABodyOfManyMembersReadsInLittleMoreThanLinearTime) {
  // 600,000 members in the top-level object and as many in a nested one: each member is found
  // in a sorted map, not by a search through all the members before it.
  std::string text = R"({"version":"1.2.3","url":"https://a.example/p","signature":"c2ln","nested":{)";
  for (int i = 0; i < 600'000; ++i) text += fmt::format("{}\"n{}\":0", i ? "," : "", i);
  text += "}";
  for (int i = 0; i < 600'000; ++i) text += fmt::format(",\"m{}\":0", i);
  text += "}";
  ASSERT_LT(text.size(), max_manifest_size);
  EXPECT_EQ(read(text), "version 1.2.3");
}

TEST(UpdateManifest, RefusesNestingBeyondTheLimit) {
  const auto nested = [](std::size_t depth) {
    return R"({"version":"1.2.3","url":"https://a.example/p","signature":"c2ln","deep":)" + std::string(depth - 1, '[') +
           std::string(depth - 1, ']') + "}";
  };
  EXPECT_EQ(read(nested(max_manifest_depth)), "version 1.2.3");
  EXPECT_EQ(read(nested(max_manifest_depth + 1)), "error decoding response body");
  EXPECT_EQ(read(std::string(600'000, '[')), "error decoding response body");
}

TEST(UpdateManifest, RefusesABodyOverTheLimit) {
  std::string large = R"({"version":"1.2.3","url":"https://a.example/p","signature":"c2ln","pad":")";
  large += std::string(max_manifest_size - large.size() - 2, 'x') + "\"}";
  EXPECT_EQ(read(large), "version 1.2.3");
  EXPECT_EQ(read(large + " "), "error decoding response body");
}

}  // namespace
