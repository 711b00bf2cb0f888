// The build-time generator of the construction code refuses data that differs from the expected
// figures or that it cannot read, naming the fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "standards/base64/base64.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;

// Runs the Python generator as a child process on copies of its inputs and judges it by exit
// status, error text and output file. The fixture loads the real configuration, grants and
// figures; a test alters them in memory, and generate() writes them to a temporary directory and
// starts the script there. The source files therefore stay unchanged, while the manifests are read
// from the source tree directly.
nlohmann::ordered_json read(const fs::path& path) { return nlohmann::ordered_json::parse(std::ifstream(path)); }

class Generator : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test programs running at the same time apart. Tests within one
    // program reuse the name, which works because TearDown removes the directory after each.
    directory = fs::temp_directory_path() / ("context-generator-" + std::to_string(::getpid()));
    fs::create_directories(directory);
    config = read(source / "config.json");
    grants = read(source / "grants.json");
    figures = read(source / "figures.json");
  }
  void TearDown() override { fs::remove_all(directory); }

  // Changes to config, grants or figures take effect only through this call, which writes all
  // three anew. Output of an earlier call in the same test stays in place until it is overwritten.
  tests::ChildOutput generate(const std::string& pubkey = QUILLORA_UPDATER_PUBKEY) {
    for (const auto& [name, document] : {std::pair{"config.json", &config}, {"grants.json", &grants},
                                         {"figures.json", &figures}}) {
      // The temporary stream closes at the end of the statement, so the file is complete before
      // the child process reads it.
      std::ofstream(directory / name) << document->dump(2);
    }
    // The -B option keeps Python from writing bytecode caches into the source tree.
    return tests::run_child({QUILLORA_CONTEXT_PYTHON, "-B", (source / "generate_context.py").string(),
                             "--config", (directory / "config.json").string(),
                             "--grants", (directory / "grants.json").string(),
                             "--manifests", (source / "manifests").string(),
                             "--figures", (directory / "figures.json").string(),
                             "--output", (directory / "out.cpp").string(),
                             "--setting", "QUILLORA_PRODUCTION_HOST=quillora.example",
                             "--setting", "QUILLORA_STAGING_HOST=staging.quillora.example",
                             "--setting", "QUILLORA_UPDATE_HOST=updates.quillora.example",
                             "--setting", "QUILLORA_UPDATER_PUBKEY=" + pubkey});
  }

  const fs::path source = fs::path(QUILLORA_SOURCE_DIR) / "context";
  fs::path directory;
  nlohmann::ordered_json config, grants, figures;
};

TEST_F(Generator, WritesTheConstructionOfTheRealData) {
  auto output = generate();
  ASSERT_EQ(output.status, 0) << output.err;
  EXPECT_TRUE(fs::file_size(directory / "out.cpp") > 0);
}

TEST_F(Generator, RefusesDataThatDiffersFromTheFigures) {
  // Both figures are off by one from the real 108 keys and 432 patterns. Expecting both messages
  // from one run means the generator must not stop at the first difference.
  figures["keys"] = 107;
  figures["url_patterns"] = 433;
  auto output = generate();
  EXPECT_EQ(output.status, 1);
  EXPECT_NE(output.err.find("keys: 108 instead of 107"), std::string::npos) << output.err;
  EXPECT_NE(output.err.find("url_patterns: 432 instead of 433"), std::string::npos) << output.err;
  // Meaningful because the directory is new for this test: a refused run must leave no
  // construction code behind.
  EXPECT_FALSE(fs::exists(directory / "out.cpp"));
}

TEST_F(Generator, RefusesAnExtraPermissionThatChangesTheTable) {
  // This permission exists in its manifest but is not among the grants, so it is readable and adds
  // exactly one key, 108 to 109. Only the comparison with the figures can refuse it.
  grants["permissions"].push_back("core:window:allow-set-title");
  auto output = generate();
  EXPECT_EQ(output.status, 1);
  EXPECT_NE(output.err.find("keys: 109 instead of 108"), std::string::npos) << output.err;
}

// The updater key: the Base64 text of a minisign public-key file holding any algorithm the update
// verifier reads, whatever its comment line says.
TEST_F(Generator, TakesAnUpdaterKeyOfEveryAlgorithmTheVerifierReads) {
  // Builds two layers of Base64: the record is encoded as the second line, then the whole two-line
  // text is encoded again. The size includes the algorithm letters, so "Ed" with 42 is followed by
  // 40 filler bytes.
  const auto key_file = [](std::string_view comment, std::string_view algorithm, std::size_t size,
                           std::string_view line_end = "\n") {
    std::string record(algorithm);
    record.resize(size, '\x5A');
    return base64::encode(std::string(comment) + std::string(line_end) + base64::encode(record) + std::string(line_end));
  };
  // The refused keys fail at different depths: unknown algorithm letters, a record one byte short,
  // a text without a second line, and text that is not Base64. The accepted ones show that the
  // first line's wording and CRLF line ends do not matter.
  const struct {
    std::string pubkey;
    bool accepted;
  } cases[] = {
      {key_file("untrusted comment: minisign public key", "Ed", 42), true},
      {key_file("untrusted comment: minisign public key", "ED", 42), true},
      {key_file("untrusted comment: minisign public key", "SL", 42), true},
      {key_file("any first line", "Ed", 42, "\r\n"), true},
      {key_file("untrusted comment: minisign public key", "Xy", 42), false},
      {key_file("untrusted comment: minisign public key", "Ed", 41), false},
      {base64::encode("untrusted comment: no key line"), false},
      {"not Base64", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pubkey);
    auto output = generate(c.pubkey);
    EXPECT_EQ(output.status, c.accepted ? 0 : 1) << output.err;
    if (!c.accepted) {
      EXPECT_NE(output.err.find("updater public key"), std::string::npos) << output.err;
    }
  }
}

TEST_F(Generator, RefusesWhatItCannotRead) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; each receives the
    // documents it may change as parameters.
    void (*change)(nlohmann::ordered_json& config, nlohmann::ordered_json& grants);
    const char* message;
  };
  const Case cases[] = {
      {"unknown permission", [](auto&, auto& g) { g["permissions"].push_back("core:window:allow-fly"); },
       "manifest 'core:window' has no entry 'allow-fly'"},
      {"unknown manifest", [](auto&, auto& g) { g["permissions"].push_back("core:dock:default"); },
       "names no manifest"},
      {"granted twice", [](auto&, auto& g) { g["permissions"].push_back("process:allow-restart"); },
       "'plugin:process|restart' is granted twice"},
      {"unknown window member", [](auto& c, auto&) { c["app"]["windows"][0]["colour"] = "red"; },
       "unknown member 'colour'"},
      {"wrong window value", [](auto& c, auto&) { c["app"]["windows"][0]["width"] = "wide"; },
       "app.windows[0].width: expected a number"},
      {"unknown build setting", [](auto& c, auto&) { c["build"]["frontEndUrl"] = "https://${NO_SUCH_HOST}/"; },
       "unknown build setting ${NO_SUCH_HOST}"},
  };
  // Each case starts again from these copies. Without them the first fault would remain in the
  // input and could hide the message of the next case.
  const auto original_config = config;
  const auto original_grants = grants;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config = original_config;
    grants = original_grants;
    c.change(config, grants);
    auto output = generate();
    EXPECT_EQ(output.status, 1);
    // Looks for part of the error text, so the generator may add words around the message, but it
    // must name the faulty permission, member or setting where the case gives one.
    EXPECT_NE(output.err.find(c.message), std::string::npos) << output.err;
  }
}

}  // namespace
