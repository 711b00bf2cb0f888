// The pure interface (FIPS 205 Algorithm 24) against signatures made by an outside signer
// (tests/fixtures/slh_dsa/make-fixtures.mjs): each verifies, and none does with one byte changed.
#include "standards/slh_dsa/slh_dsa.h"

#include <fstream>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Case {
  Bytes public_key, message, context, signature;
};

// Reads two digits per byte, so "0aff" gives 0x0A, 0xFF.
Bytes from_hex(const std::string& hex) {
  Bytes bytes(hex.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  return bytes;
}

std::vector<Case> load_cases() {
  std::ifstream in(QUILLORA_SOURCE_DIR "/tests/fixtures/slh_dsa/pure-cases.json");
  std::vector<Case> cases;
  for (const auto& item : nlohmann::json::parse(in)) {
    cases.push_back({from_hex(item.at("publicKey")), from_hex(item.at("message")), from_hex(item.at("context")),
                     from_hex(item.at("signature"))});
  }
  return cases;
}

// The verifier takes its arguments in another order than the fields of the case. All four are byte
// vectors, so the compiler would not notice a swap.
bool verify(const Case& c) { return slh_dsa::verify(c.message, c.signature, c.context, c.public_key); }

class SlhDsaPure : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so the file is read anew each time. Tests that
  // alter a case work on a copy.
  const std::vector<Case> cases = load_cases();
};

TEST_F(SlhDsaPure, AcceptsTheOutsideSignersSignatures) {
  // The other tests index these cases and rely on what is checked here, such as the third context
  // having the maximum size.
  ASSERT_EQ(cases.size(), 3u);
  EXPECT_EQ(cases[0].context.size(), 0u);
  EXPECT_EQ(cases[1].message.size(), 0u);
  EXPECT_EQ(cases[2].context.size(), slh_dsa::max_context_size);
  for (const auto& c : cases) EXPECT_TRUE(verify(c));
}

TEST_F(SlhDsaPure, RejectsEveryByteOfTheSignatureChanged) {
  auto c = cases[0];
  for (std::size_t i = 0; i < c.signature.size(); ++i) {
    // Flips one bit; the same operation below restores it, so only one byte is wrong at a time.
    c.signature[i] ^= 0x01;
    EXPECT_FALSE(verify(c)) << "signature byte " << i;
    c.signature[i] ^= 0x01;
  }
}

TEST_F(SlhDsaPure, RejectsEveryByteOfKeyMessageOrContextChanged) {
  for (auto c : cases) {
    // Pointers are used so that the flips reach the case itself and not copies of its parts. An
    // empty part adds no checks.
    for (auto* part : {&c.public_key, &c.message, &c.context}) {
      for (auto& byte : *part) {
        byte ^= 0x80;
        EXPECT_FALSE(verify(c));
        byte ^= 0x80;
      }
    }
    // Shows that every byte was restored, so each refusal above came from its single flip.
    EXPECT_TRUE(verify(c));
  }
}

TEST_F(SlhDsaPure, RejectsAnotherContextOrTheInternalInterface) {
  auto c = cases[1];
  c.context.pop_back();
  EXPECT_FALSE(verify(c));
  c.context.clear();
  EXPECT_FALSE(verify(c));
  // The pure interface signs the message behind a prefix that holds the context, so its signature
  // does not fit the bare message, even an empty one.
  EXPECT_FALSE(slh_dsa::verify_internal(cases[1].message, cases[1].signature, cases[1].public_key));
  c = cases[0];
  c.message.push_back(0);
  EXPECT_FALSE(verify(c));
}

TEST_F(SlhDsaPure, RejectsWrongSizes) {
  const auto& good = cases[2];
  Case c = good;
  c.context.push_back(0);  // 256 bytes
  EXPECT_FALSE(verify(c));
  for (const std::size_t size : {std::size_t{0}, slh_dsa::signature_size - 1, slh_dsa::signature_size + 1}) {
    // Starts again from the good case, which also undoes the overlong context; only the
    // signature's size is then wrong.
    c = good;
    c.signature.resize(size);
    EXPECT_FALSE(verify(c)) << size;
  }
  for (const std::size_t size : {std::size_t{0}, slh_dsa::public_key_size - 1, slh_dsa::public_key_size + 1}) {
    c = good;
    c.public_key.resize(size);
    EXPECT_FALSE(verify(c)) << size;
  }
}

}  // namespace
