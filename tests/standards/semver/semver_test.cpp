/*
 * Checks parsing, writing, ordering and equality of semantic versions. Most tests turn literals
 * into versions through one helper, and the ordering tests hand ascending lists to another that
 * compares every pair. Two orders are kept apart throughout: precedence, which ignores build
 * metadata, and the update order, which uses it to break ties.
 */
#include "standards/semver/semver.h"

#include <gtest/gtest.h>

namespace {

using semver::Version;

// Parses a text that the test expects to be valid. A refusal fails the test but gives a default
// version, so the caller can go on; an ASSERT macro would not compile here, since it returns
// without a value.
Version v(std::string_view text) {
  auto version = semver::parse(text);
  EXPECT_TRUE(version) << text << ": " << version.error().message;
  return version.value_or(Version{});
}

// Only the first hyphen after the patch number opens the pre-release, so "x-y" stays one
// identifier. "005" keeps its zeros, because build identifiers are text and may have leading
// zeros.
TEST(Semver, ParsesEveryPart) {
  const Version version = v("1.20.300-rc.1.x-y+build.005.sha-9f");
  EXPECT_EQ(version.major, 1u);
  EXPECT_EQ(version.minor, 20u);
  EXPECT_EQ(version.patch, 300u);
  EXPECT_EQ(version.pre_release, (std::vector<std::string>{"rc", "1", "x-y"}));
  EXPECT_EQ(version.build, (std::vector<std::string>{"build", "005", "sha-9f"}));
}

// Valid versions of semver 2.0.0 read back to the same text.
TEST(Semver, WritesTheTextItParsed) {
  // The three numbers reach 2^64 - 1 here, the most they can hold. The long pre-release number is
  // larger still and is valid, as identifiers are kept as strings. "0A" is no leading-zero fault,
  // because the letter makes it alphanumeric.
  for (std::string_view text :
       {"0.0.0", "0.1.7", "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-0.3.7", "1.0.0-x.7.z.92", "1.0.0-x-y-z.--",
        "1.0.0-alpha+001", "1.0.0+20130313144700", "1.0.0-beta+exp.sha.5114f85", "1.0.0+21AF26D3----117B344092BD",
        "1.2.3----RC-SNAPSHOT.12.9.1--.12+788", "1.0.0-0A.is.legal", "1.0.0-0", "1.0.0+0.01",
        "18446744073709551615.18446744073709551615.18446744073709551615", "1.0.0-99999999999999999999999"}) {
    EXPECT_EQ(v(text).to_string(), text);
  }
}

TEST(Semver, RefusesWhatSemver200RefusesNamingTheFaultAndPosition) {
  // Positions count bytes from zero. An empty identifier is placed where its first character
  // should have been: in "1.2.3-a..b" that is 8, the second dot. 18446744073709551616 is 2^64, the
  // first number too large. The last row gives its length explicitly, since a plain literal would
  // end at the zero byte and read as the valid "1.2.3".
  const struct {
    std::string_view text;
    std::string_view message;
  } cases[] = {
      {"", "the version has no major number"},
      {"1", "the version ends after its major number; expected '.'"},
      {"1.2", "the version ends after its minor number; expected '.'"},
      {"1.2.", "the version has no patch number"},
      {"v1.2.3", "unexpected character 'v' at position 0 of the version; expected the major number"},
      {" 1.2.3", "unexpected character ' ' at position 0 of the version; expected the major number"},
      {"1.2.3 ", "unexpected character ' ' at position 5 of the version"},
      {"1.2.3.4", "unexpected character '.' at position 5 of the version"},
      {"1,2.3", "unexpected character ',' at position 1 of the version; expected '.' after the major number"},
      {"1.-2.3", "unexpected character '-' at position 2 of the version; expected the minor number"},
      {"01.2.3", "the major number at position 0 of the version has a leading zero"},
      {"1.02.3", "the minor number at position 2 of the version has a leading zero"},
      {"1.2.00", "the patch number at position 4 of the version has a leading zero"},
      {"18446744073709551616.0.0", "the major number at position 0 of the version is too large"},
      {"1.99999999999999999999.0", "the minor number at position 2 of the version is too large"},
      {"1.2.3-01", "numeric pre-release identifier at position 6 of the version has a leading zero"},
      {"1.2.3-a.00", "numeric pre-release identifier at position 8 of the version has a leading zero"},
      {"1.2.3-", "empty pre-release identifier at position 6 of the version"},
      {"1.2.3-a..b", "empty pre-release identifier at position 8 of the version"},
      {"1.2.3-a.", "empty pre-release identifier at position 8 of the version"},
      {"1.2.3-+b", "empty pre-release identifier at position 6 of the version"},
      {"1.2.3+", "empty build metadata identifier at position 6 of the version"},
      {"1.2.3+a..b", "empty build metadata identifier at position 8 of the version"},
      {"1.2.3+a+b", "unexpected character '+' at position 7 of the version"},
      {"1.2.3-a_b", "unexpected character '_' at position 7 of the version"},
      {"1.2.3-_", "unexpected character '_' at position 6 in the pre-release of the version"},
      {"1.2.3+\xC3\xA9", "unexpected character 0xC3 at position 6 in the build metadata of the version"},
      {std::string_view("1.2.3\0", 6), "unexpected character 0x00 at position 5 of the version"},
  };
  for (const auto& c : cases) {
    const auto result = semver::parse(c.text);
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.error().message, c.message) << c.text;
  }
}

// Says which comparisons a list must satisfy: both orders, or the update order alone.
enum class Order { precedence, with_build };

// Each version comes before every later one: by precedence and the update order, or by the
// update order alone.
void expect_ascending(Order order, std::initializer_list<std::string_view> texts) {
  const std::vector<std::string_view> list(texts);
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The inner loop starts at zero as well, so each pair is compared both ways round and each
    // version with a separately parsed copy of itself. The order of the indexes is the expected
    // result.
    for (std::size_t j = 0; j < list.size(); ++j) {
      const Version a = v(list[i]);
      const Version b = v(list[j]);
      // Lists for the update order hold versions such as 1.0.0+2 and 1.0.0+10, which are
      // equivalent by precedence, so this check would fail for them.
      if (order == Order::precedence) {
        EXPECT_EQ(semver::compare_precedence(a, b), i <=> j) << list[i] << " vs " << list[j];
      }
      // Where precedence decides, the update order agrees with it.
      EXPECT_EQ(semver::compare_with_build(a, b), i <=> j) << list[i] << " vs " << list[j];
    }
  }
}

TEST(Semver, OrdersByPrecedence) {
  // semver 2.0.0, section 11.
  expect_ascending(Order::precedence, {"1.0.0", "2.0.0", "2.1.0", "2.1.1"});
  // A longer list of identifiers wins when the shared ones are equal (alpha before alpha.1),
  // numbers come before words (alpha.1 before alpha.beta), numbers compare by value (beta.2 before
  // beta.11), and the release follows all its pre-releases.
  expect_ascending(Order::precedence, {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
                                       "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0"});
  // Numbers beyond 64 bits in identifiers, and numeric below alphanumeric.
  expect_ascending(Order::precedence, {"1.0.0-9", "1.0.0-10", "1.0.0-99999999999999999999",
                                       "1.0.0-100000000000000000000", "1.0.0--", "1.0.0-A", "1.0.0-a"});
  // Comparing as text would put 10 before 9, and comparing as signed 64-bit numbers would turn the
  // last major number into -1.
  expect_ascending(Order::precedence, {"9.9.9", "10.0.0", "18446744073709551615.0.0"});
}

TEST(Semver, PrecedenceIgnoresBuildMetadata) {
  EXPECT_EQ(semver::compare_precedence(v("1.0.0+a"), v("1.0.0+b")), std::weak_ordering::equivalent);
  EXPECT_EQ(semver::compare_precedence(v("1.0.0-rc.1+9"), v("1.0.0-rc.1")), std::weak_ordering::equivalent);
  EXPECT_EQ(semver::compare_precedence(v("1.0.0-rc.1+zzz"), v("1.0.0")), std::weak_ordering::less);
}

// When precedence is equal, build metadata decides: none is smallest, then identifier by identifier.
TEST(Semver, UpdateOrderLetsBuildMetadataDecideTies) {
  // Numeric build identifiers compare by value first, and at equal value the one with fewer
  // leading zeros is smaller: 2, 02, 10, 010. Precedence still goes first, so "+zzz" does not lift
  // the release candidate above 1.0.0.
  expect_ascending(Order::with_build, {"1.0.0-rc.1+zzz", "1.0.0", "1.0.0+2", "1.0.0+02", "1.0.0+10", "1.0.0+010",
                                       "1.0.0+build", "1.0.0+build.5", "1.0.0+build.6", "1.0.0+c", "1.0.1"});
  EXPECT_EQ(semver::compare_with_build(v("1.0.0+a.b"), v("1.0.0+a.b")), std::strong_ordering::equal);
}

// The updater's question, with the current version 0.1.7: is the offered one greater?
TEST(Semver, OfferedVersionIsAnUpdateOnlyWhenGreater) {
  // 0.1.7-beta is no update because a pre-release is below its release; 0.1.7+1 is one through its
  // build metadata alone.
  const Version current = v("0.1.7");
  const struct {
    std::string_view offered;
    bool update;
  } cases[] = {{"0.1.7", false},  {"0.1.7-beta", false}, {"0.1.6", false}, {"0.1.8-beta", true},
               {"0.1.7+1", true}, {"0.2.0", true},       {"1.0.0", true}};
  for (const auto& c : cases) EXPECT_EQ(semver::compare_with_build(v(c.offered), current) > 0, c.update) << c.offered;
}

TEST(Semver, EqualityTakesEveryPart) {
  EXPECT_EQ(v("1.2.3-rc.1+b.2"), v("1.2.3-rc.1+b.2"));
  // Each text differs from the first version in one part only: a number, an identifier, or a part
  // cut short or left out. Those that differ just in build metadata are equivalent by precedence
  // and must still be unequal.
  for (std::string_view other : {"1.2.4-rc.1+b.2", "1.3.3-rc.1+b.2", "2.2.3-rc.1+b.2", "1.2.3-rc.2+b.2", "1.2.3-rc+b.2",
                                 "1.2.3-rc.1+b.3", "1.2.3-rc.1", "1.2.3+b.2"}) {
    EXPECT_NE(v("1.2.3-rc.1+b.2"), v(other)) << other;
  }
}

}  // namespace
