/*
 * Checks z85::encode and z85::decode against a known vector, round trips, boundary values and
 * refused input. Both give a result that holds either a value or an error. The tests of refused
 * input compare the whole message, so its wording and the reported length or position are fixed
 * here too.
 */
#include "standards/z85/z85.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Z85, EncodesAndDecodesTheRfcTestVector) {
  const Bytes bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85::encode(bytes).value(), "HelloWorld");
  EXPECT_EQ(z85::decode("HelloWorld").value(), bytes);
}

TEST(Z85, RoundTripsSixteenBytesIntoTwentyCharacters) {
  Bytes bytes(16);
  // The cast wraps modulo 256, giving 255, 36, 73 and so on, so the input mixes bytes above and
  // below 128.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 255);
  const auto text = z85::encode(bytes).value();
  EXPECT_EQ(text.size(), 20u);
  EXPECT_EQ(z85::decode(text).value(), bytes);
}

TEST(Z85, EncodesTheExtremes) {
  EXPECT_EQ(z85::encode(Bytes{}).value(), "");
  EXPECT_EQ(z85::encode(Bytes{0, 0, 0, 0}).value(), "00000");
  EXPECT_EQ(z85::encode(Bytes{0xFF, 0xFF, 0xFF, 0xFF}).value(), "%nSc0");
  EXPECT_EQ(z85::decode("%nSc0").value(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(Z85, RejectsInputWhoseLengthIsNotAMultipleOfFour) {
  for (std::size_t length : {1u, 2u, 3u, 5u, 7u}) {
    const auto result = z85::encode(Bytes(length));
    ASSERT_FALSE(result) << length;
    EXPECT_EQ(result.error().message, fmt::format("Z85 input length {} is not a multiple of 4", length));
  }
}

TEST(Z85, RejectsTextWhoseLengthIsNotAMultipleOfFive) {
  const auto result = z85::decode("Hello1");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Z85 text length 6 is not a multiple of 5");
}

TEST(Z85, RejectsCharactersOutsideTheAlphabet) {
  struct Case {
    std::string_view text;
    std::size_t position;
  } cases[] = {{"Hello World", 5}, {"Hell\"", 4}, {"~0000", 0}, {std::string_view("0000\0", 5), 4}, {"0000\x80", 4}};
  for (const auto& c : cases) {
    // Pads to a multiple of five so that the length error cannot apply: "Hello World" grows from
    // 11 to 15 characters and its space stays at position 5.
    const auto text = std::string(c.text) + std::string((5 - c.text.size() % 5) % 5, '0');
    const auto result = z85::decode(text);
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.error().message, fmt::format("character at position {} is not in the Z85 alphabet", c.position));
  }
}

TEST(Z85, RejectsGroupsAboveThirtyTwoBits) {
  EXPECT_EQ(z85::decode("#####").error().message, "Z85 group at position 0 exceeds 32 bits");
  // The last digit is one above "%nSc0", the text of 0xFFFFFFFF. The position counts characters,
  // not groups, hence 5.
  EXPECT_EQ(z85::decode("00000%nSc1").error().message, "Z85 group at position 5 exceeds 32 bits");
}

}  // namespace
