// Runs the NIST ACVP SLH-DSA sigVer vectors (internal interface, FIPS 205 Algorithm 20) from the
// JSON file named on the command line; the default is the SLH-DSA-SHA2-128s file of the shared data.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "standards/slh_dsa/slh_dsa.h"

namespace {

std::string data_file = QUILLORA_TESTDATA_DIR "/acvp-slhdsa/SLH-DSA-SHA2-128s-sigVer.json";

std::vector<std::uint8_t> from_hex(const std::string& hex) {
  std::vector<std::uint8_t> bytes(hex.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  return bytes;
}

TEST(SlhDsaAcvp, VerifyInternalAgreesWithEveryCase) {
  std::ifstream in(data_file);
  ASSERT_TRUE(in) << data_file;
  const auto document = nlohmann::json::parse(in);
  std::size_t cases = 0;
  for (const auto& group : document.at("testGroups")) {
    if (group.at("parameterSet") != "SLH-DSA-SHA2-128s") continue;
    for (const auto& test : group.at("tests")) {
      const auto message = from_hex(test.at("message"));
      ASSERT_EQ(message.size() * 8, test.at("messageLength").get<std::size_t>());
      const bool expected = test.at("testPassed");
      EXPECT_EQ(slh_dsa::verify_internal(message, from_hex(test.at("signature")), from_hex(test.at("pk"))), expected)
          << "tcId " << test.at("tcId");
      ++cases;
    }
  }
  EXPECT_GT(cases, 0u) << "no SLH-DSA-SHA2-128s case in " << data_file;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc > 1) data_file = argv[1];
  return RUN_ALL_TESTS();
}
