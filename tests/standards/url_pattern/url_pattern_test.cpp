// URL patterns as this program uses them (remote origins with defaults for the search, hash and
// pathname), the API around the standard's algorithms, and inputs that once broke the parser.
#include "standards/url_pattern/url_pattern.h"

#include <gtest/gtest.h>

#include "standards/url_pattern/canonicalization.h"
#include "standards/url_pattern/component.h"
#include "standards/url_pattern/quick_routes.h"

#include <atomic>
#include <string>
#include <thread>

namespace {

using url_pattern::Init;
using url_pattern::URLPattern;

// A remote origin pattern: a constructor string whose search and hash default to "*" when absent
// or empty, and whose pathname defaults to "*" when absent, empty or "/".
URLPattern remote_pattern(std::string_view text) {
  // The defaults go into the init record before the pattern is created from it, since a finished
  // pattern has no absent components left to tell apart from given ones.
  Init init = url_pattern::parse_constructor_string(text).value();
  if (!init.search || init.search->empty()) init.search = "*";
  if (!init.hash || init.hash->empty()) init.hash = "*";
  if (!init.pathname || init.pathname->empty() || *init.pathname == "/") init.pathname = "*";
  return URLPattern::create(init).value();
}

TEST(UrlPattern, ParsesAConstructorStringIntoItsComponents) {
  const Init init = url_pattern::parse_constructor_string("https://*.quillora.example/*").value();
  EXPECT_EQ(init.protocol, "https");
  EXPECT_EQ(init.hostname, "*.quillora.example");
  EXPECT_EQ(init.port, "");
  EXPECT_EQ(init.pathname, "/*");
  EXPECT_EQ(init.username, std::nullopt);
  EXPECT_EQ(init.search, std::nullopt);
  EXPECT_EQ(init.hash, std::nullopt);

  // A bare "?" or "#" gives an empty string where the string above, which has neither, gives no
  // value at all.
  const Init empty_parts = url_pattern::parse_constructor_string("http://localhost:3000/?#").value();
  EXPECT_EQ(empty_parts.port, "3000");
  EXPECT_EQ(empty_parts.pathname, "/");
  EXPECT_EQ(empty_parts.search, "");
  EXPECT_EQ(empty_parts.hash, "");
}

// The views point at string literals, which live as long as the program, so a case can be copied
// into the test parameters freely.
struct RemoteCase {
  std::string_view pattern;
  std::string_view address;
  bool matches;
};

class RemotePatterns : public testing::TestWithParam<RemoteCase> {};

// Each address is matched twice, as text and as an already parsed URL, because both overloads of
// test() must reach the same answer.
TEST_P(RemotePatterns, AcceptOnlyTheirOrigin) {
  const RemoteCase& c = GetParam();
  const URLPattern pattern = remote_pattern(c.pattern);
  EXPECT_EQ(pattern.test(c.address), c.matches) << c.pattern << " on " << c.address;
  const auto parsed = url::parse(c.address);
  // This stops the case before the dereference below, so each address in the table has to be a
  // valid URL, also where no match is expected.
  ASSERT_TRUE(parsed);
  EXPECT_EQ(pattern.test(*parsed), c.matches) << c.pattern << " on the parsed " << c.address;
}

// In "*.quillora.example" the dot is fixed text: "quillora.example" and "evilquillora.example"
// have no such dot before the name and fail, while "*" may span dots, so "a.b.quillora.example"
// passes. Port 443 is the default of https and parses to an empty port, which is why ":443"
// matches and ":8443" does not. User and password are not given in the pattern and accept
// anything.
INSTANTIATE_TEST_SUITE_P(GrantPatterns, RemotePatterns, testing::Values(
    RemoteCase{"https://quillora.example/*", "https://quillora.example/app/notes?id=42", true},
    RemoteCase{"https://quillora.example/*", "https://quillora.example/", true},
    RemoteCase{"https://quillora.example/*", "https://quillora.example:443/x#top", true},
    RemoteCase{"https://quillora.example/*", "https://QUILLORA.example/x", true},
    RemoteCase{"https://quillora.example/*", "https://quillora.example:8443/x", false},
    RemoteCase{"https://quillora.example/*", "http://quillora.example/x", false},
    RemoteCase{"https://quillora.example/*", "https://quillora.example.evil/x", false},
    RemoteCase{"https://quillora.example/*", "https://user:pw@quillora.example/x", true},
    RemoteCase{"https://*.quillora.example/*", "https://staging.quillora.example/a?b#c", true},
    RemoteCase{"https://*.quillora.example/*", "https://a.b.quillora.example/", true},
    RemoteCase{"https://*.quillora.example/*", "https://quillora.example/", false},
    RemoteCase{"https://*.quillora.example/*", "https://evilquillora.example/", false},
    RemoteCase{"http://localhost:3000/*", "http://localhost:3000/index.html", true},
    RemoteCase{"http://localhost:3000/*", "http://localhost/index.html", false},
    RemoteCase{"http://localhost:3000/*", "http://localhost:3001/", false},
    RemoteCase{"https://staging.quillora.example/*", "https://staging.quillora.example/?q", true},
    RemoteCase{"https://staging.quillora.example/*", "https://quillora.example/", false},
    // The pathname defaults: "/" and an empty pathname accept any path, an explicit one does not.
    RemoteCase{"https://quillora.example/", "https://quillora.example/deep/path", true},
    RemoteCase{"https://quillora.example", "https://quillora.example/deep/path", true},
    RemoteCase{"https://quillora.example/app", "https://quillora.example/other", false},
    RemoteCase{"https://quillora.example/app?#", "https://quillora.example/app?x#y", true}));

// Named groups report under their names and a bare wildcard under a number. The constructor string
// has no search, so that component is a wildcard whose text lands in group "0", without the
// leading "?".
TEST(UrlPattern, ExecReportsTheGroupsOfEachComponent) {
  const URLPattern pattern = URLPattern::create("https://:tenant.quillora.example/notes/:id(\\d+)").value();
  const auto result = pattern.exec("https://acme.quillora.example/notes/42?x=1");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->hostname.input, "acme.quillora.example");
  EXPECT_EQ(result->hostname.groups, (std::vector<url_pattern::Group>{{"tenant", "acme"}}));
  EXPECT_EQ(result->pathname.groups, (std::vector<url_pattern::Group>{{"id", "42"}}));
  EXPECT_EQ(result->search.input, "x=1");
  EXPECT_EQ(result->search.groups, (std::vector<url_pattern::Group>{{"0", "x=1"}}));
  // The hostname matches here, but "abc" fails "\d+", and one failing component is enough to
  // refuse the whole URL.
  EXPECT_FALSE(pattern.exec("https://acme.quillora.example/notes/abc"));
  EXPECT_TRUE(pattern.has_regexp_groups());
  EXPECT_EQ(pattern.pathname(), "/notes/:id(\\d+)");
}

TEST(UrlPattern, NamesGroupsRightAfterARegexpWithItsOwnCaptures) {
  // The custom expression brings a capture of its own, so the captures for "/ab/c" run "ab", "a",
  // "c". Pairing names with captures one after the other would give "second" the value "a"; the
  // captures inside a group have to be counted and passed over.
  const URLPattern pattern = URLPattern::create(Init{.pathname = "/:first((?<inner>a)(?:b))/:second"}).value();
  const auto result = pattern.exec(Init{.pathname = "/ab/c"});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->pathname.groups, (std::vector<url_pattern::Group>{{"first", "ab"}, {"second", "c"}}));
}

TEST(UrlPattern, IgnoresCaseInThePathSearchAndHashOnly) {
  const URLPattern pattern =
      URLPattern::create("https://quillora.example/Notes/*", {url_pattern::IgnoreCase::yes}).value();
  EXPECT_TRUE(pattern.test("https://quillora.example/notes/1"));
  EXPECT_TRUE(pattern.test("https://quillora.example/NOTES/1"));
  // The same pattern without the option is the counterpart: it shows that the matches above come
  // from the option and not from canonicalization.
  EXPECT_FALSE(URLPattern::create("https://quillora.example/Notes/*").value().test("https://quillora.example/notes/1"));
  // The username keeps its case even with the option set, so "admin" does not match "Admin".
  const URLPattern user = URLPattern::create(Init{.username = "Admin"}, {url_pattern::IgnoreCase::yes}).value();
  EXPECT_FALSE(user.test(Init{.username = "admin"}));
}

TEST(UrlPattern, ResolvesARelativeConstructorStringAgainstItsBaseUrl) {
  // Without a base URL a relative string has no protocol to start from, so creation fails instead
  // of giving a pattern with wildcards.
  EXPECT_FALSE(URLPattern::create("/notes/*"));
  // The pathname begins with "/", so the base's "/app/" is not put before it; protocol and
  // hostname come from the base.
  const URLPattern pattern = URLPattern::create("/notes/*", "https://quillora.example/app/").value();
  EXPECT_EQ(pattern.protocol(), "https");
  EXPECT_EQ(pattern.hostname(), "quillora.example");
  EXPECT_TRUE(pattern.test("https://quillora.example/notes/1"));
  EXPECT_TRUE(pattern.test("notes/1", "https://quillora.example/"));
  EXPECT_FALSE(pattern.test("notes/1", "not a url"));
}

TEST(UrlPattern, ReportsWhyAPatternIsInvalid) {
  // Each reason is a part of the message, not all of it. The offset counts within the component's
  // pattern: in "/:id(" the "(" stands at 4, whatever comes before the pathname in the constructor
  // string.
  const struct {
    std::string_view pattern;
    std::string_view reason;
  } cases[] = {
      {"https://quillora.example/:id(", "invalid pathname pattern: invalid pattern character at offset 4"},
      {"https://quillora.example/(\\m)", "invalid pathname pattern"},
      {"https://quillora.example/:a/:a", "the group name \"a\" is used twice"},
      {"https://exa mple.com/*", "invalid hostname pattern"},
      {"https://quillora.example:99999/", "invalid port pattern"},
      {"/relative/*", "needs a base URL"},
      {"https://quillora.example/{", "unexpected end of pattern"},
  };
  for (const auto& c : cases) {
    const auto pattern = URLPattern::create(c.pattern);
    // The error may be read only when there is no pattern, so this has to stop the test before the
    // next line.
    ASSERT_FALSE(pattern) << c.pattern;
    EXPECT_NE(pattern.error().message.find(c.reason), std::string::npos) << pattern.error().message;
  }
}

// Input that cannot be canonicalized or parsed counts as no match: a port that is no number, a
// relative address without a base, a space in a hostname, and a base URL that is no URL.
TEST(UrlPattern, MatchesNothingForInputThatIsNoUrl) {
  const URLPattern pattern = URLPattern::create("https://quillora.example/*").value();
  EXPECT_FALSE(pattern.test("https://quillora.example:notaport/"));
  EXPECT_FALSE(pattern.test("/relative/without/base"));
  EXPECT_FALSE(pattern.test(Init{.protocol = "https", .hostname = "bad host", .pathname = "/"}));
  EXPECT_FALSE(pattern.exec(Init{.base_url = "not a url"}));
}

TEST(UrlPattern, MatchesFromSeveralThreadsAtOnce) {
  // One constant pattern is shared by all threads without a lock, so matching must not keep
  // per-call state in it.
  const URLPattern pattern = URLPattern::create("https://:tenant.quillora.example/notes/:id(\\d+)").value();
  std::atomic<int> wrong = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop changes it while the threads run.
    // The rest is captured by reference, which holds because the threads are joined before those
    // variables go away.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2'000; ++i) {
        // The ids of two threads never overlap: thread 2 uses 20000 to 21999, thread 3 starts at
        // 30000. A result that leaked from another thread is therefore noticed.
        const std::string id = std::to_string(t * 10'000 + i);
        const auto result = pattern.exec("https://t" + std::to_string(t) + ".quillora.example/notes/" + id);
        if (!result || result->pathname.groups[0].value != id ||
            result->hostname.groups[0].value != "t" + std::to_string(t)) {
          ++wrong;
        }
        // This path must fail on "x", so refusals are mixed in between the matches on the same
        // expressions.
        if (pattern.test("https://t.quillora.example/notes/x")) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

TEST(UrlPattern, GivesUpOnRunawayBacktrackingAsNoMatch) {
  // Both branches of "a|a" take the same letter, so n letters can be read in 2^n ways. With 80
  // letters and no "b" at the end, trying them all would not finish in any useful time.
  const URLPattern pattern = URLPattern::create(Init{.pathname = "/((?:a|a)*)b"}).value();
  EXPECT_FALSE(pattern.test(Init{.pathname = "/" + std::string(80, 'a')}));
  // A short input still matches, so the give-up above does not come from refusing the pattern
  // itself.
  EXPECT_TRUE(pattern.test(Init{.pathname = "/aab"}));
}

TEST(UrlPattern, ReadsMalformedUtf8AsReplacementCharacters) {
  const auto pattern = URLPattern::create(Init{.pathname = "/\xFF:name"});
  ASSERT_TRUE(pattern);
  // The stray byte is read as U+FFFD, whose UTF-8 bytes EF BF BD are then percent-encoded like
  // other non-ASCII text in a path. The input below holds that character itself, is encoded the
  // same way and so matches, with "x" left for the group.
  EXPECT_EQ(pattern->pathname(), "/%EF%BF%BD:name");
  EXPECT_TRUE(pattern->test(Init{.pathname = "/\xEF\xBF\xBDx"}));
  EXPECT_EQ(url_pattern::parse_constructor_string("https://x.example/\xE2\x82").value().pathname,
            "/\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_FALSE(url_pattern::parse_constructor_string("\xC3:"));  // U+FFFD is no scheme
}

// Inputs that the fuzzer turned up, each with the normalized texts its pattern must have.
TEST(UrlPattern, KeepsTheNormalizedTextsOfOddPatterns) {
  // A port pattern is canonicalized ("80x" to "80") after http's default port has been looked for,
  // so it stays "80"; the same text compiled again for "http" becomes "".
  const URLPattern odd_port = URLPattern::create("http://[\\:\\:*1]:80\xB8h\xB2.\xE3/m/").value();
  EXPECT_EQ(odd_port.hostname(), "[\\:\\:*1]");
  EXPECT_EQ(odd_port.port(), "80");
  EXPECT_EQ(odd_port.pathname(), "/m/");
  EXPECT_EQ(URLPattern::create(Init{.protocol = "http", .port = "80"}).value().port(), "");
  // A hash pattern may begin with "#", and an init record's hash loses one, as does the hash of a
  // constructor string on its way through one.
  const URLPattern odd_hash = URLPattern::create("data\\:foo###x").value();
  // The first "#" of "###x" only starts the hash, which leaves "##x" here; creating the pattern
  // takes one more and gives "#x", and a further init record gives "x".
  EXPECT_EQ(url_pattern::parse_constructor_string("data\\:foo###x").value().hash, "##x");
  // The escaped ":" still ends the protocol, so "foo" alone is the pathname.
  EXPECT_EQ(odd_hash.pathname(), "foo");
  EXPECT_EQ(odd_hash.hash(), "#x");
  EXPECT_EQ(URLPattern::create(Init{.hash = odd_hash.hash()}).value().hash(), "x");
  // An optional group whose text canonicalizes to nothing ("#" ends an opaque path) is written
  // "{}*", which reads back as no part at all; both match the same.
  const URLPattern empty_group = URLPattern::create(Init{.protocol = "data", .pathname = "a*{#}**?"}).value();
  EXPECT_EQ(empty_group.pathname(), "a*{}**?");
  const URLPattern read_back = URLPattern::create(Init{.protocol = "data", .pathname = empty_group.pathname()}).value();
  // The second wildcard is written "(.*)" because a bare "*" right after the first would be read
  // as its modifier.
  EXPECT_EQ(read_back.pathname(), "a*(.*)?");
  EXPECT_TRUE(empty_group.test(Init{.protocol = "data", .pathname = "abc"}));
  EXPECT_TRUE(read_back.test(Init{.protocol = "data", .pathname = "abc"}));
  // Fixed text that canonicalizes to nothing (a tab) between two wildcards leaves "**?", which is
  // no pattern when read back; the pattern itself works.
  const URLPattern tab = URLPattern::create(Init{.protocol = "data", .pathname = "a*\t*?"}).value();
  EXPECT_EQ(tab.pathname(), "a**?");
  EXPECT_TRUE(tab.test(Init{.protocol = "data", .pathname = "abc"}));
  // Read back, the second "*" of "a**?" modifies the first, and the "?" is left with nothing to
  // modify.
  EXPECT_FALSE(URLPattern::create(Init{.protocol = "data", .pathname = tab.pathname()}));
}

// The quick routes past the tokenizer (constructor strings of the shape "scheme://host[:port]/path",
// plain-text components) give what the full algorithms give, at the edges of those shapes too.
TEST(UrlPattern, QuickRoutesGiveWhatTheFullAlgorithmsGive) {
  // Everything observable goes into one string, error messages included, so the two routes must
  // also fail in the same way. The init's components are added before the pattern is compiled, so
  // they are compared even when compiling fails.
  const auto texts = [](std::string_view input) {
    std::string out;
    const auto init = url_pattern::parse_constructor_string(input);
    if (!init) return "error: " + init.error().message;
    for (const auto* member : {&init->protocol, &init->username, &init->password, &init->hostname, &init->port,
                               &init->pathname, &init->search, &init->hash}) {
      // An absent component gives "-" and an empty one "[]", so the comparison notices when one
      // route confuses the two.
      out += *member ? "[" + **member + "]" : "-";
    }
    const auto pattern = URLPattern::create(input);
    if (!pattern) return out + " error: " + pattern.error().message;
    for (const auto name : url_pattern::component_names) out += " " + pattern->pattern_text(name);
    return out;
  };
  // Besides plain origins these hold near misses of the quick shape: no host, no path, a port that
  // is no number or holds a wildcard, two colons, capitals, a scheme that begins with a digit, and
  // a default port to be dropped.
  for (const std::string_view input :
       {"https://quillora.example/*", "http://localhost:3000/*", "https://*.quillora.example/*", "https://",
        "http://:3000/", "http://h:3*/x", "HTTPS://Q.Example:443/A*", "foo://host/p", "http://h:abc/",
        "https://x/y:z", "http://h:1:2/", "a1-b.c://x", "1a://x/", "https://xn--a.example/", "https://a b/",
        "https://h.example", "https://h.example:8080", "https://h$_.example/p%41", "http://h:80/"}) {
    url_pattern::detail::set_quick_routes_enabled(true);
    const std::string quick = texts(input);
    url_pattern::detail::set_quick_routes_enabled(false);
    const std::string full = texts(input);
    // The switch is shared state that outlasts this test, so it is left on for whatever runs next.
    url_pattern::detail::set_quick_routes_enabled(true);
    EXPECT_EQ(quick, full) << input;
  }
}

// A wildcard matched without its expression still stops at line terminators, as "." does.
TEST(UrlPattern, WildcardShortcutRefusesLineTerminators) {
  using url_pattern::detail::compile_component;
  const auto wildcard = compile_component("a*", url_pattern::detail::canonicalize_hash, url_pattern::detail::default_options);
  ASSERT_TRUE(wildcard);
  // Without this check the test could pass for nothing: if the shortcut were not chosen, an
  // expression would be compared with an expression.
  ASSERT_EQ(wildcard->shortcut, url_pattern::detail::Shortcut::wildcard);
  // E2 80 A8 and E2 80 A9 are U+2028 and U+2029, which "." refuses; E2 80 AA differs in the last
  // byte alone and must be accepted. The literal before "c" is split because a hex escape would
  // take in the "c" as another digit.
  for (const std::string_view value : {"abc", "a", "a\r", "a\n", "ab\xE2\x80\xA8", "a\xE2\x80\xA9" "c", "a\xE2\x80\xAA",
                                       "a\xE2\x80", "b"}) {
    const auto expression = url_pattern::detail::Regex::compile("^a(.*)$", false);
    ASSERT_TRUE(expression);
    EXPECT_EQ(url_pattern::detail::match_component(*wildcard, value),
              expression->match(value) == url_pattern::detail::MatchOutcome::matched)
        << value;
  }
}

}  // namespace
