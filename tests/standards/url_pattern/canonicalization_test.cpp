// The quick canonicalization routes give what the URL parser gives, on values that take them and
// on values just outside them.
#include "standards/url_pattern/canonicalization.h"

#include <gtest/gtest.h>

namespace {

using namespace url_pattern::detail;
using Route = quillora::Result<std::string> (*)(std::string_view);

struct Case {
  CanonicalizedComponent component;
  Route route;
  std::vector<std::string_view> values;
};

TEST(Canonicalization, QuickRoutesAgreeWithTheUrlParser) {
  const Case cases[] = {
      {CanonicalizedComponent::protocol, canonicalize_protocol,
       {"https", "HTTPS", "web+app", "a.b-c", "1http", "ht tp", "ht\ttp", "caf\xC3\xA9", "", "file"}},
      {CanonicalizedComponent::username, canonicalize_username, {"user", "us er", "a:b", "%41", "caf\xC3\xA9", "~!$&'()*+,"}},
      {CanonicalizedComponent::password, canonicalize_password, {"pw", "p@ss", "p/w", "a|b"}},
      {CanonicalizedComponent::hostname, canonicalize_hostname,
       {"quillora.example", "Quillora.EXAMPLE", ".quillora.example", "a..b", "xn--caf-dma.com", "XN--caf-dma.com",
        "caf\xC3\xA9.com", "192.168.0.1", "1.2.3.4.", "0x10", "a.0x1f", "host-", "-host", "exa mple", "a_b",
        "localhost", "ab1.2", "a.b.9c", "bad#host", "%41.com"}},
      {CanonicalizedComponent::port, [](std::string_view v) { return canonicalize_port(v); },
       {"443", "0080", "65535", "65536", "99999999", "80x", "", "x"}},
      {CanonicalizedComponent::pathname, canonicalize_pathname,
       {"/app/notes", "/", "app", "/a/./b", "/a/../b", "..", "/.hidden", "/a..b", "/%2e/", "/a b", "/a\\b", "/a|b",
        "/caf\xC3\xA9", "/a?b", "/a#b", "/^", "-"}},
      {CanonicalizedComponent::opaque_pathname, canonicalize_opaque_pathname,
       {"var x = 1;", "blank", "a?b", "a#b", "caf\xC3\xA9", "a%b"}},
      {CanonicalizedComponent::search, canonicalize_search, {"id=42", "a b", "q='x'", "%20", "a#b", "a`b", "caf\xC3\xA9"}},
      {CanonicalizedComponent::hash, canonicalize_hash, {"top", "a b", "a`b", "a#b", "a'b", "caf\xC3\xA9"}},
  };
  for (const Case& c : cases) {
    for (const std::string_view value : c.values) {
      EXPECT_EQ(c.route(value), canonicalize_through_url_parser(c.component, value))
          << "component " << static_cast<int>(c.component) << ", value \"" << value << "\"";
    }
  }
}

}  // namespace
