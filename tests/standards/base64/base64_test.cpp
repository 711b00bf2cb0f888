/*
 * Checks base64::encode and base64::decode against known texts and against each other. Decoding
 * must give back the exact bytes that were encoded, and a refused text must give an exact message
 * whose position counts from 0. Most checks are table rows, so a new case is usually a new row.
 */
#include "standards/base64/base64.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes its length from the view, so a zero byte inside the text is kept.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// RFC 4648, section 10.
TEST(Base64, EncodesAndDecodesTheRfcTestVectors) {
  const struct {
    std::string_view data;
    std::string_view text;
  } vectors[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
  for (const auto& v : vectors) {
    // The same data goes in as text and as bytes, and both must encode alike.
    EXPECT_EQ(base64::encode(v.data), v.text);
    EXPECT_EQ(base64::encode(bytes_of(v.data)), v.text);
    const auto decoded = base64::decode(v.text);
    ASSERT_TRUE(decoded) << v.text << ": " << decoded.error().message;
    EXPECT_EQ(*decoded, bytes_of(v.data)) << v.text;
  }
}

TEST(Base64, RoundTripsEveryByteValueAtEveryTailLength) {
  Bytes all(256);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
  // 253 and 256 leave one byte after groups of three and end in "==", 254 leaves two and ends in
  // "=", 255 leaves none.
  for (std::size_t length : {253u, 254u, 255u, 256u}) {
    const Bytes data(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
    const auto text = base64::encode(data);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(base64::decode(text).value(), data) << length;
  }
  // The 24 bits regroup as 62, 63, 62, 63, the two values that the URL-safe alphabet writes
  // differently.
  EXPECT_EQ(base64::encode(Bytes{0xFB, 0xFF, 0xBF}), "+/+/");
}

// A character outside the alphabet is reported ahead of a bad length or padding: "Zm9vYg==\n" has
// nine characters, yet the message names position 8. In "Zh==", "h" is 33, binary 100001; its low
// four bits belong to no byte and must be zero.
TEST(Base64, RefusesNonCanonicalTextSayingWhatAndWhere) {
  const struct {
    std::string_view text;
    std::string_view message;
  } cases[] = {
      {"Zg", "Base64 text length 2 is not a multiple of 4: the group at position 0 is incomplete"},
      {"Zm9vYg=", "Base64 text length 7 is not a multiple of 4: the group at position 4 is incomplete"},
      {"Zm9vY", "Base64 text length 5 is not a multiple of 4: the group at position 4 is incomplete"},
      {"Zh==", "Base64 character at position 1 has unused bits that are not zero"},
      {"Zm9=", "Base64 character at position 2 has unused bits that are not zero"},
      {"Zm9vZm9=", "Base64 character at position 6 has unused bits that are not zero"},
      {"Z===", "too much Base64 padding: 3 '=' from position 1"},
      {"====", "too much Base64 padding: 4 '=' from position 0"},
      {"Zm9vY===", "too much Base64 padding: 3 '=' from position 5"},
      {"Zg==Zg==", "Base64 padding '=' at position 2 is followed by more data"},
      {"Zg=A", "Base64 padding '=' at position 2 is followed by more data"},
      {"Zm9v Yg==", "character ' ' at position 4 is not in the Base64 alphabet"},
      {"Zm9v\nYg==", "character 0x0A at position 4 is not in the Base64 alphabet"},
      {"Zm9vYg==\n", "character 0x0A at position 8 is not in the Base64 alphabet"},
      {"Zm-v", "character '-' at position 2 is not in the Base64 alphabet"},
      {"Zm_v", "character '_' at position 2 is not in the Base64 alphabet"},
      {std::string_view("Zm\0v", 4), "character 0x00 at position 2 is not in the Base64 alphabet"},
      {"\xC3\xA9", "character 0xC3 at position 0 is not in the Base64 alphabet"},
  };
  for (const auto& c : cases) {
    const auto result = base64::decode(c.text);
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.error().message, c.message) << c.text;
  }
}

}  // namespace
