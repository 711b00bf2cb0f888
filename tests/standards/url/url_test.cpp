#include "standards/url/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using url::State;

url::URL must_parse(std::string_view input, const url::URL* base = nullptr) {
  auto result = url::parse(input, base);
  EXPECT_TRUE(result) << input << ": " << (result ? "" : result.error().message);
  return result.value_or(url::URL{});
}

TEST(UrlParse, ReadsDeepLinksOfTheProgramScheme) {
  struct Case {
    std::string_view input;
    std::optional<std::string_view> href;
  } cases[] = {
      {"quillora:open", "quillora:open"},
      {"QUILLORA://Open", "quillora://Open"},
      {"quillora://open/item-7", "quillora://open/item-7"},
      {"\x01 quillora://open/item-7 \x1F", "quillora://open/item-7"},
      {"quillora://[", std::nullopt},
      {"quillora://[::1", std::nullopt},
      {"quillora://a b/", std::nullopt},
      {"", std::nullopt},
      {"open/item-7", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto result = url::parse(c.input);
    if (c.href) {
      ASSERT_TRUE(result) << c.input << ": " << result.error().message;
      EXPECT_EQ(result->href(), *c.href);
      EXPECT_EQ(result->record.scheme, "quillora");
    } else {
      ASSERT_FALSE(result) << c.input << " parsed as " << result->href();
      EXPECT_TRUE(result.error().message.starts_with("invalid URL: ")) << result.error().message;
    }
  }
}

TEST(UrlParse, KeepsAnOpaquePathApartFromAHierarchicalOne) {
  const auto opaque = must_parse("quillora:open");
  EXPECT_TRUE(opaque.has_opaque_path());
  EXPECT_FALSE(opaque.record.host);
  EXPECT_EQ(opaque.pathname(), "open");

  const auto hierarchical = must_parse("quillora://open/item-7");
  ASSERT_FALSE(hierarchical.has_opaque_path());
  EXPECT_EQ(std::get<url::PathSegments>(hierarchical.record.path), url::PathSegments{"item-7"});
  ASSERT_TRUE(hierarchical.record.host);
  EXPECT_EQ(hierarchical.record.host->kind, url::Host::Kind::opaque);
}

TEST(UrlParse, NamesWhyARelativeReferenceFailsWithoutABase) {
  const auto result = url::parse("/app/notes");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "invalid URL: relative URL without a base");
  const auto base = must_parse("https://quillora.example/");
  EXPECT_EQ(must_parse("/app/notes", &base).href(), "https://quillora.example/app/notes");
}

TEST(UrlParse, GivesEveryComponentThroughTheApiGetters) {
  const auto u = must_parse("HTTPS://us er:pa:ss@Quillora.Example:8443/app/./x/../notes?id=42 &b#top");
  EXPECT_EQ(u.href(), "https://us%20er:pa%3Ass@quillora.example:8443/app/notes?id=42%20&b#top");
  EXPECT_EQ(u.href(url::ExcludeFragment::yes), "https://us%20er:pa%3Ass@quillora.example:8443/app/notes?id=42%20&b");
  EXPECT_EQ(u.protocol(), "https:");
  EXPECT_EQ(u.username(), "us%20er");
  EXPECT_EQ(u.password(), "pa%3Ass");
  EXPECT_EQ(u.host(), "quillora.example:8443");
  EXPECT_EQ(u.hostname(), "quillora.example");
  EXPECT_EQ(u.port(), "8443");
  EXPECT_EQ(u.pathname(), "/app/notes");
  EXPECT_EQ(u.search(), "?id=42%20&b");
  EXPECT_EQ(u.hash(), "#top");
  EXPECT_EQ(u.record.port, 8443);
}

TEST(UrlParse, KeepsAnEmptyQueryAndFragmentInTheHrefButNotInTheGetters) {
  const auto u = must_parse("https://quillora.example/?#");
  EXPECT_EQ(u.href(), "https://quillora.example/?#");
  EXPECT_EQ(u.search(), "");
  EXPECT_EQ(u.hash(), "");
  EXPECT_EQ(u.record.query, "");
  EXPECT_EQ(u.record.fragment, "");
}

TEST(UrlParse, ReadsBytesThatAreNotUtf8AsReplacementCharacters) {
  // One U+FFFD for each maximal invalid subpart, as a UTF-8 decoder gives them.
  constexpr std::string_view fffd = "%EF%BF%BD";
  struct Case {
    std::string_view bytes;
    int replacements;
  } cases[] = {
      {"\x80", 1},                  // a lone continuation byte
      {"\xE2\x82", 1},             // a truncated sequence
      {"\xF0\x9F\x98", 1},        // a truncated four-byte sequence
      {"\xC0\xAF", 2},             // an overlong form: neither byte can start a sequence
      {"\xE0\x80\xAF", 3},        // an overlong three-byte form
      {"\xED\xA0\x80", 3},        // a surrogate
      {"\xF4\x90\x80\x80", 4},   // above U+10FFFF
      {"\xFF", 1},
  };
  for (const auto& c : cases) {
    std::string expected = "/a";
    for (int i = 0; i < c.replacements; ++i) expected += fffd;
    expected += "b";
    EXPECT_EQ(must_parse("https://a.example/a" + std::string(c.bytes) + "b").pathname(), expected);
  }
  EXPECT_EQ(must_parse("https://a.example/\xC3\xA9\xF0\x9F\x98\x80").pathname(), "/%C3%A9%F0%9F%98%80");
  EXPECT_EQ(must_parse("https://a.example/#\xC0").hash(), "#%EF%BF%BD");
  // U+FFFD is not allowed in a domain.
  EXPECT_FALSE(url::parse("https://\xFF.example/"));
  EXPECT_FALSE(url::parse("https://%FF.example/"));
}

TEST(UrlOrigin, ComparesSchemeHostAndPort) {
  const auto front_end = url::origin(must_parse("https://quillora.example/"));
  EXPECT_EQ(front_end.serialize(), "https://quillora.example");
  struct Case {
    std::string_view address;
    bool same;
  } cases[] = {
      {"https://quillora.example/app/notes?id=42#top", true},
      {"https://QUILLORA.example:443/", true},
      {"https://user@quillora.example/", true},
      {"http://quillora.example/", false},
      {"https://quillora.example:8443/", false},
      {"https://staging.quillora.example/", false},
      {"https://quillora.example.evil.example/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(url::origin(must_parse(c.address)).same_origin(front_end), c.same) << c.address;
  }
}

TEST(UrlOrigin, IsOpaqueForOtherSchemesAndNeverTheSameAsAnything) {
  for (const char* address : {"velto://localhost", "quillora://open", "file:///tmp/x", "data:text/plain,x",
                              "blob:quillora://open"}) {
    const auto origin = url::origin(must_parse(address));
    EXPECT_TRUE(origin.is_opaque()) << address;
    EXPECT_EQ(origin.serialize(), "null");
    EXPECT_FALSE(origin.same_origin(origin));
  }
  EXPECT_EQ(url::origin(must_parse("blob:https://quillora.example/7f2c")).serialize(), "https://quillora.example");
}

TEST(UrlHost, ParsesEachKindOfHost) {
  struct Case {
    std::string_view input;
    url::IsOpaque opaque;
    url::Host::Kind kind;
    std::string_view serialization;
  } cases[] = {
      {"Quillora.Example", url::IsOpaque::no, url::Host::Kind::domain, "quillora.example"},
      {"b%C3%BCcher.example", url::IsOpaque::no, url::Host::Kind::domain, "xn--bcher-kva.example"},
      {"127.1", url::IsOpaque::no, url::Host::Kind::ipv4, "127.0.0.1"},
      {"0300.0xa8.0.1.", url::IsOpaque::no, url::Host::Kind::ipv4, "192.168.0.1"},
      {"[::1]", url::IsOpaque::no, url::Host::Kind::ipv6, "[::1]"},
      {"[1:0:0:2:0:0:0:3]", url::IsOpaque::no, url::Host::Kind::ipv6, "[1:0:0:2::3]"},
      {"[::127.0.0.1]", url::IsOpaque::yes, url::Host::Kind::ipv6, "[::7f00:1]"},
      {"Open", url::IsOpaque::yes, url::Host::Kind::opaque, "Open"},
      {"\xC3\xA9", url::IsOpaque::yes, url::Host::Kind::opaque, "%C3%A9"},
      {"", url::IsOpaque::yes, url::Host::Kind::empty, ""},
  };
  for (const auto& c : cases) {
    const auto host = url::parse_host(c.input, c.opaque);
    ASSERT_TRUE(host) << c.input << ": " << host.error().message;
    EXPECT_EQ(host->kind, c.kind) << c.input;
    EXPECT_EQ(host->serialization, c.serialization);
  }
}

TEST(UrlHost, RefusesMalformedHostsWithTheirReason) {
  struct Case {
    std::string_view input;
    url::IsOpaque opaque;
    std::string_view message;
  } cases[] = {
      {"[::1", url::IsOpaque::no, "IPv6 address \"[::1\" lacks its closing \"]\""},
      {"[1::2::3]", url::IsOpaque::no, "invalid IPv6 address \"1::2::3\": it has more than one \"::\""},
      {"[1:2:3:4:5:6:7]", url::IsOpaque::no, "invalid IPv6 address \"1:2:3:4:5:6:7\": it has fewer than eight pieces"},
      {"[::1.2.3.256]", url::IsOpaque::no, "invalid IPv6 address \"::1.2.3.256\": its IPv4 part has a number above 255"},
      {"256.0.0.1", url::IsOpaque::no, "IPv4 address \"256.0.0.1\" has a part above 255"},
      {"1.2.3.4.5", url::IsOpaque::no, "IPv4 address \"1.2.3.4.5\" has more than four parts"},
      {"1.0x1g.0", url::IsOpaque::no, "IPv4 address \"1.0x1g.0\" has a part that is not a number"},
      {"a%25b.example", url::IsOpaque::no, "domain \"a%b.example\" holds the forbidden code point U+0025"},
      {"a<b", url::IsOpaque::yes, "host \"a<b\" holds the forbidden code point U+003C"},
      {"xn--ls8h\xE2\x80\x8C.example", url::IsOpaque::no,
       "domain \"xn--ls8h\xE2\x80\x8C.example\" is not a valid international domain name"},
      {"", url::IsOpaque::no, "host is empty"},
  };
  for (const auto& c : cases) {
    const auto host = url::parse_host(c.input, c.opaque);
    ASSERT_FALSE(host) << c.input;
    EXPECT_EQ(host.error().message, c.message);
  }
}

TEST(UrlHost, QuotesOnlyTheStartOfALongHostInItsError) {
  const std::string long_host = "<" + std::string(100, 'a');
  const auto host = url::parse_host(long_host, url::IsOpaque::yes);
  ASSERT_FALSE(host);
  EXPECT_EQ(host.error().message, "host \"<" + std::string(63, 'a') + "...\" holds the forbidden code point U+003C");
  // The cut falls between code points.
  std::string accents;
  for (int i = 0; i < 40; ++i) accents += "\xC3\xA9";
  const auto opaque = url::parse_host("a" + accents + "<", url::IsOpaque::yes);
  ASSERT_FALSE(opaque);
  EXPECT_EQ(opaque.error().message,
            "host \"a" + accents.substr(0, 62) + "...\" holds the forbidden code point U+003C");
}

TEST(UrlDomainToAscii, AppliesStd3RulesAndLengthsOnlyWhenStrict) {
  EXPECT_EQ(url::domain_to_ascii("A_B.Example").value(), "a_b.example");
  EXPECT_FALSE(url::domain_to_ascii("a_b.example", url::BeStrict::yes));
  EXPECT_EQ(url::domain_to_ascii("a..b").value(), "a..b");
  EXPECT_FALSE(url::domain_to_ascii("a..b", url::BeStrict::yes));
  EXPECT_EQ(url::domain_to_ascii("Bücher.example", url::BeStrict::yes).value(), "xn--bcher-kva.example");
  // Characters newer than the system's Unicode tables.
  EXPECT_EQ(url::domain_to_ascii("\xE1\xBA\x9E.example").value(), "xn--zca.example");      // U+1E9E
  EXPECT_EQ(url::domain_to_ascii("\xF0\xB2\xA4\xB1" "20").value(), "xn--20-9802c");        // U+32931
  EXPECT_EQ(url::domain_to_ascii("look\xE1\xA0\x8Eout.net").value(), "lookout.net");       // U+180E
  EXPECT_EQ(url::domain_to_ascii("").error().message, "domain is empty");
}

TEST(UrlBasicParse, RunsFromAStateOverrideOnAGivenRecord) {
  struct Case {
    std::string_view start;
    std::string_view input;
    State state;
    bool succeeds;
    std::string_view href;
  } cases[] = {
      {"http://a.example/", "https", State::scheme_start, false, "http://a.example/"},  // needs the ":"
      {"http://a.example/", "https:", State::scheme_start, true, "https://a.example/"},
      {"http://a.example:443/", "https:", State::scheme_start, true, "https://a.example/"},
      {"http://a.example/", "quillora:", State::scheme_start, true, "http://a.example/"},  // special to not
      {"http://a.example/", "1x:", State::scheme_start, false, "http://a.example/"},
      {"http://a.example/", "b.example:8080", State::hostname, false, "http://a.example/"},
      {"http://a.example/", "b.example:8080", State::host, true, "http://b.example:8080/"},
      {"http://a.example/", "8080abc", State::port, true, "http://a.example:8080/"},
      {"http://a.example:8080/", "80", State::port, true, "http://a.example/"},
      {"http://a.example/", "x", State::port, false, "http://a.example/"},
      {"http://a.example/", "70000", State::port, false, "http://a.example/"},
      {"http://a.example/x", "/a/../b c?#", State::path_start, true, "http://a.example/b%20c%3F%23"},
      {"http://a.example/?", "a b#c'", State::query, true, "http://a.example/?a%20b%23c%27"},
      {"http://a.example/#", "a b#c", State::fragment, true, "http://a.example/#a%20b#c"},
  };
  for (const auto& c : cases) {
    auto u = must_parse(c.start);
    if (c.state == State::path_start) u.record.path = url::PathSegments{};
    const auto result = url::basic_parse(c.input, u, c.state);
    EXPECT_EQ(result.has_value(), c.succeeds) << c.input << " in " << url::to_string(c.state);
    EXPECT_EQ(u.href(), c.href) << c.input << " in " << url::to_string(c.state);
  }
}

TEST(UrlBasicParse, CanonicalisesAnOpaquePathOnAnEmptyRecord) {
  url::URL u;
  u.record.path = std::string();
  ASSERT_TRUE(url::basic_parse("a b\x01?q", u, State::opaque_path));
  EXPECT_EQ(u.pathname(), "a b%01");
  EXPECT_EQ(u.search(), "?q");
}

// Inputs that the fuzz target found faults with, kept so that they stay fixed.
TEST(UrlBasicParse, FailsInsteadOfReadingAMissingBase) {
  // A state override of a state that only a relative reference reaches, given no base, read
  // through a null base pointer.
  for (const State state : {State::relative, State::relative_slash, State::special_relative_or_authority,
                            State::no_scheme}) {
    auto u = must_parse("https://quillora.example/");
    const auto result = url::basic_parse("x", u, state);
    ASSERT_FALSE(result) << url::to_string(state);
    EXPECT_EQ(result.error().message, "relative URL without a base");
  }
}

TEST(UrlDomainToAscii, RefusesTruncatedUtf8WithoutReadingPastIt) {
  // A four-byte sequence cut after three bytes was decoded past the end of the domain.
  EXPECT_FALSE(url::domain_to_ascii("\xF0\x9E\xA4"));
  EXPECT_FALSE(url::domain_to_ascii("a.\xF0\x9E\xA4", url::BeStrict::yes));
  EXPECT_FALSE(url::parse("https://\xF0\x9E\xA4"));
}

TEST(UrlBasicParse, NamesItsStates) {
  EXPECT_EQ(url::to_string(State::scheme_start), "scheme start state");
  EXPECT_EQ(url::to_string(State::special_authority_ignore_slashes), "special authority ignore slashes state");
  EXPECT_EQ(url::to_string(State::opaque_path), "opaque path state");
}

TEST(UrlPercentEncoding, EncodesExactlyTheCodePointsOfEachSet) {
  struct Case {
    url::EncodeSet set;
    std::string_view encoded;
  } cases[] = {
      {url::EncodeSet::c0_control, "\x01 \"#'/:<>?@[\\]^`{|}~\x7f\xC3\xA9"},
      {url::EncodeSet::fragment, "\x01 \"#'/:<>?@[\\]^`{|}~\x7f\xC3\xA9"},
      {url::EncodeSet::query, "\x01 \"#'/:<>?@[\\]^`{|}~\x7f\xC3\xA9"},
      {url::EncodeSet::special_query, "\x01 \"#'/:<>?@[\\]^`{|}~\x7f\xC3\xA9"},
      {url::EncodeSet::path, "\x01 \"#'/:<>?@[\\]^`{|}~\x7f\xC3\xA9"},
      {url::EncodeSet::userinfo, "\x01 \"#'/:<>?@[\\]^`{|}~\x7f\xC3\xA9"},
      {url::EncodeSet::component, "\x01 \"#'/:<>?@[\\]^`{|}~\x7f\xC3\xA9"},
      {url::EncodeSet::application_x_www_form_urlencoded, "\x01 \"#'/:<>?@[\\]^`{|}~\x7f\xC3\xA9"},
  };
  const std::string_view expected[] = {
      "%01 \"#'/:<>?@[\\]^`{|}~%7F%C3%A9",
      "%01%20%22#'/:%3C%3E?@[\\]^%60{|}~%7F%C3%A9",
      "%01%20%22%23'/:%3C%3E?@[\\]^`{|}~%7F%C3%A9",
      "%01%20%22%23%27/:%3C%3E?@[\\]^`{|}~%7F%C3%A9",
      "%01%20%22%23'/:%3C%3E%3F@[\\]%5E%60%7B|%7D~%7F%C3%A9",
      "%01%20%22%23'%2F%3A%3C%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D~%7F%C3%A9",
      "%01%20%22%23'%2F%3A%3C%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D~%7F%C3%A9",
      "%01%20%22%23%27%2F%3A%3C%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D%7E%7F%C3%A9",
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(url::utf8_percent_encode(cases[i].encoded, cases[i].set), expected[i]) << i;
  }
  EXPECT_EQ(url::utf8_percent_encode("a b+c", url::EncodeSet::application_x_www_form_urlencoded, url::SpaceAsPlus::yes),
            "a+b%2Bc");
  EXPECT_TRUE(url::in_encode_set(U'\u00E9', url::EncodeSet::c0_control));
  EXPECT_FALSE(url::in_encode_set(U'a', url::EncodeSet::application_x_www_form_urlencoded));
}

TEST(UrlPercentEncoding, DecodesOnlyWellFormedTriplets) {
  EXPECT_EQ(url::percent_decode("%41%2f%zz%4%"), "A/%zz%4%");
  EXPECT_EQ(url::percent_decode("%C3%A9%00"), std::string("\xC3\xA9\0", 3));
}

TEST(UrlSetters, PercentEncodeCredentials) {
  auto u = must_parse("https://quillora.example/");
  u.set_username("a@b");
  u.set_password("p:w");
  EXPECT_EQ(u.href(), "https://a%40b:p%3Aw@quillora.example/");
}

}  // namespace
