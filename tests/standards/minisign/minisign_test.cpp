/*
 * Checks the decoding of minisign public key and signature files, and verification with the
 * results. One group signs with tests::MinisignTool as it runs, one reads SLH-DSA fixture files,
 * and one feeds the decoders files built from filler bytes. Verification takes a decoded key, a
 * decoded signature and the data, so the first two groups decode before they verify. The first
 * group shares one tool object between its tests.
 */
#include "standards/minisign/minisign.h"

#include <gtest/gtest.h>

#include "standards/base64/base64.h"
#include "tests/standards/minisign/minisign_tool.h"

namespace {

using minisign::Algorithm;
using tests::as_bytes;

const std::filesystem::path fixtures = QUILLORA_SOURCE_DIR "/tests/fixtures/slh_dsa";

// Both decoders use these two messages: the first for a broken layout, encoding or record length,
// the second for unknown algorithm letters.
constexpr std::string_view invalid_encoding = "Invalid encoding in minisign data";
constexpr std::string_view unsupported = "This signature algorithm is not supported by this implementation";

// Keeps the empty piece after a final line break, so "a\n" gives "a" and "", and join_lines can
// rebuild the same text.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

// Puts `end` between lines but not after the last, so a file that is to end in a line break needs
// an empty last element.
std::string join_lines(const std::vector<std::string>& lines, std::string_view end = "\n") {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? std::string(end) : "") + lines[i];
  return text;
}

// Puts the algorithm letters first and fills the rest with 0x41. `size` must be at least the
// number of letters, since the copy does not check for room; record_line("E", 1) just fits.
std::string record_line(std::string_view algorithm, std::size_t size) {
  std::vector<std::uint8_t> record(size, 0x41);
  std::copy(algorithm.begin(), algorithm.end(), record.begin());
  return base64::encode(record);
}

// The tool is made before the suite's first test and deleted after its last, so the tests work
// with the same key and must leave the tool fit for the others.
class MinisignRealTool : public testing::Test {
 protected:
  static void SetUpTestSuite() { tool = new tests::MinisignTool; }
  static void TearDownTestSuite() { delete tool; }
  static tests::MinisignTool* tool;

  const std::string data = "the package\n";
};
tests::MinisignTool* MinisignRealTool::tool = nullptr;

TEST_F(MinisignRealTool, DecodesThePublicKeyFile) {
  const auto key = minisign::decode_public_key(tool->public_key_file()).value();
  EXPECT_EQ(key.algorithm, Algorithm::ed25519);
  const auto record = base64::decode(split_lines(tool->public_key_file())[1]).value();
  // The record holds two bytes of algorithm, eight of key ID and then the key, hence the offsets 2
  // and 10.
  EXPECT_TRUE(std::equal(key.key_id.begin(), key.key_id.end(), record.begin() + 2));
  EXPECT_TRUE(std::equal(key.key.begin(), key.key.end(), record.begin() + 10));
}

TEST_F(MinisignRealTool, DecodesBothEd25519SignatureForms) {
  const auto key = minisign::decode_public_key(tool->public_key_file()).value();
  // The mode shows in the signature's algorithm only; the key stays Algorithm::ed25519 and must
  // verify both forms.
  for (const auto& [mode, algorithm] : {std::pair{tests::MinisignMode::prehashed, Algorithm::ed25519_prehashed},
                                       std::pair{tests::MinisignMode::legacy, Algorithm::ed25519}}) {
    const auto signature = minisign::decode_signature(tool->sign(as_bytes(data), "a\tb c", mode)).value();
    EXPECT_EQ(signature.algorithm, algorithm);
    EXPECT_EQ(signature.key_id, key.key_id);
    EXPECT_EQ(signature.signature.size(), 64u);
    EXPECT_EQ(signature.trusted_comment, "a\tb c");
    EXPECT_TRUE(signature.global_signature);
    EXPECT_TRUE(minisign::verify(key, signature, as_bytes(data)));
  }
}

TEST_F(MinisignRealTool, AcceptsCarriageReturnsBeforeLineFeeds) {
  // The "\r" has to be dropped from the trusted comment too. The global signature covers that
  // comment, so a leftover "\r" would also make verification fail.
  const auto crlf = [](const std::string& text) { return join_lines(split_lines(text), "\r\n"); };
  const auto key = minisign::decode_public_key(crlf(tool->public_key_file())).value();
  const auto signature = minisign::decode_signature(crlf(tool->sign(as_bytes(data), "comment"))).value();
  EXPECT_EQ(signature.trusted_comment, "comment");
  EXPECT_TRUE(minisign::verify(key, signature, as_bytes(data)));
}

TEST_F(MinisignRealTool, RejectsChangedDataCommentOrGlobalSignature) {
  const auto key = minisign::decode_public_key(tool->public_key_file()).value();
  for (const auto mode : {tests::MinisignMode::prehashed, tests::MinisignMode::legacy}) {
    const auto signature = minisign::decode_signature(tool->sign(as_bytes(data), "comment", mode)).value();
    EXPECT_EQ(minisign::verify(key, signature, as_bytes("the package!")).error().message,
              "The signature verification failed");
    // The data and the main signature are still good here, so the refusal must come from the
    // global signature.
    auto changed_comment = signature;
    changed_comment.trusted_comment = "commenT";
    EXPECT_EQ(minisign::verify(key, changed_comment, as_bytes(data)).error().message,
              "The signature verification failed");
    auto changed_global = signature;
    (*changed_global.global_signature)[63] ^= 0x80;
    EXPECT_EQ(minisign::verify(key, changed_global, as_bytes(data)).error().message,
              "The signature verification failed");
  }
}

TEST_F(MinisignRealTool, RejectsASignatureOfAnotherKeyOrFamily) {
  // A second tool has a key of its own, so this signature is well formed and over the same data,
  // and only the key differs.
  const tests::MinisignTool other;
  const auto key = minisign::decode_public_key(tool->public_key_file()).value();
  const auto foreign = minisign::decode_signature(other.sign(as_bytes(data), "comment")).value();
  EXPECT_EQ(minisign::verify(key, foreign, as_bytes(data)).error().message,
            "The signature was created with a different key than the one provided");

  const auto sl_key = minisign::decode_public_key(tests::read_file(fixtures / "release.pub")).value();
  const auto sl_signature = minisign::decode_signature(tests::read_file(fixtures / "package-version.sig")).value();
  EXPECT_EQ(minisign::verify(key, sl_signature, as_bytes(data)).error().message, "Unexpected signature algorithm");
  const auto ed_signature = minisign::decode_signature(tool->sign(as_bytes(data), "comment")).value();
  EXPECT_EQ(minisign::verify(sl_key, ed_signature, as_bytes(data)).error().message, "Unexpected signature algorithm");
}

TEST(MinisignSlhDsa, VerifiesTheOutsideSignersFiles) {
  const auto key = minisign::decode_public_key(tests::read_file(fixtures / "release.pub")).value();
  const auto package = tests::read_file(fixtures / "package.bin");
  EXPECT_EQ(key.algorithm, Algorithm::slh_dsa);
  for (const auto* name : {"package-version.sig", "package-no-version.sig"}) {
    const auto signature = minisign::decode_signature(tests::read_file(fixtures / name)).value();
    EXPECT_EQ(signature.algorithm, Algorithm::slh_dsa) << name;
    EXPECT_EQ(signature.signature.size(), 7856u) << name;
    EXPECT_FALSE(signature.global_signature) << name;
    EXPECT_TRUE(minisign::verify(key, signature, as_bytes(package))) << name;

    // There is no global signature here, yet one added space must be refused, so the single
    // signature has to cover the comment as well as the data.
    auto changed_comment = signature;
    changed_comment.trusted_comment += " ";
    EXPECT_EQ(minisign::verify(key, changed_comment, as_bytes(package)).error().message,
              "The signature verification failed");
    EXPECT_EQ(minisign::verify(key, signature, as_bytes(package.substr(1))).error().message,
              "The signature verification failed");
  }
}

TEST(MinisignFormat, RejectsMalformedPublicKeyFiles) {
  const std::string comment = "untrusted comment: key\n";
  // A key record is 2 + 8 + 32 = 42 bytes. 41 and 43 miss that by one, and 74 is the length of an
  // Ed25519 signature record. Letters are case-sensitive: "ed" and "Sl" are unknown.
  const struct {
    std::string text;
    std::string_view error;
  } cases[] = {
      {"", invalid_encoding},
      {"untrusted comment: no second line", invalid_encoding},
      {comment, invalid_encoding},
      {comment + "RWQ!" + record_line("Ed", 42).substr(4), invalid_encoding},
      {comment + record_line("Ed", 42) + " ", invalid_encoding},
      {comment + record_line("Ed", 41), invalid_encoding},
      {comment + record_line("Ed", 43), invalid_encoding},
      {comment + record_line("SL", 74), invalid_encoding},
      {comment + record_line("ed", 42), unsupported},
      {comment + record_line("Sl", 42), unsupported},
      {comment + record_line("\0\0", 42), unsupported},
  };
  for (const auto& c : cases) {
    const auto key = minisign::decode_public_key(c.text);
    ASSERT_FALSE(key) << c.text;
    EXPECT_EQ(key.error().message, c.error) << c.text;
  }
  // Lines after the second are ignored, and the key decoder accepts all three pairs of letters.
  for (const auto algorithm : {"Ed", "ED", "SL"}) {
    EXPECT_TRUE(minisign::decode_public_key(comment + record_line(algorithm, 42) + "\nmore lines\n")) << algorithm;
  }
}

TEST(MinisignFormat, RejectsMalformedSignatureFiles) {
  const std::string comment = "untrusted comment: signature";
  // Signature records take 2 + 8 + 64 = 74 bytes for Ed25519 and 2 + 8 + 7856 = 7866 for SLH-DSA.
  // Rows below give one family the other's length, or drop a byte.
  const auto ed = record_line("ED", 74);
  // A global signature is 64 bytes with no algorithm in front; "GG" merely fills the first two.
  const auto global = record_line("GG", 64);
  const auto file = [&](std::vector<std::string> lines) { return join_lines(lines); };
  // Letters are judged before length: "XY" in a 10-byte record is unsupported, not badly encoded.
  // A one-byte record cannot hold the letters, so that is an encoding error.
  const struct {
    std::string text;
    std::string_view error;
  } cases[] = {
      {"", invalid_encoding},
      {file({comment}), invalid_encoding},
      {file({comment, ed}), invalid_encoding},
      {file({comment, ed, "trusted comment: x"}), invalid_encoding},
      {file({comment, ed, "trusted comment: x", ""}), invalid_encoding},
      {file({comment, ed, "trusted comment: x", record_line("GG", 63)}), invalid_encoding},
      {file({comment, ed, "trusted comment: x", global + "="}), invalid_encoding},
      {file({comment, ed, "trusted comment x", global}), invalid_encoding},
      {file({comment, ed, "untrusted comment: x", global}), invalid_encoding},
      {file({comment, record_line("ED", 73), "trusted comment: x", global}), invalid_encoding},
      {file({comment, record_line("Ed", 7866), "trusted comment: x", global}), invalid_encoding},
      {file({comment, record_line("SL", 74), "trusted comment: x"}), invalid_encoding},
      {file({comment, record_line("SL", 7865), "trusted comment: x"}), invalid_encoding},
      {file({comment, record_line("E", 1), "trusted comment: x", global}), invalid_encoding},
      {file({comment, "", "trusted comment: x", global}), invalid_encoding},
      {file({comment, record_line("eD", 74), "trusted comment: x", global}), unsupported},
      {file({comment, record_line("XY", 10), "trusted comment: x", global}), unsupported},
  };
  for (const auto& c : cases) {
    const auto signature = minisign::decode_signature(c.text);
    ASSERT_FALSE(signature) << c.text;
    EXPECT_EQ(signature.error().message, c.error) << c.text;
  }

  // Decoding checks the layout and not the signature, so filler bytes pass. An SLH-DSA file is
  // complete after three lines, and its comment may be empty. An Ed25519 file needs the fourth
  // line and may end in a line break.
  const auto sl = minisign::decode_signature(file({comment, record_line("SL", 7866), "trusted comment: "}));
  ASSERT_TRUE(sl);
  EXPECT_EQ(sl->trusted_comment, "");
  const auto ed_signature = minisign::decode_signature(file({comment, ed, "trusted comment: x\ty", global, ""}));
  ASSERT_TRUE(ed_signature);
  EXPECT_EQ(ed_signature->trusted_comment, "x\ty");
}

}  // namespace
