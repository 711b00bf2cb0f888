// Provisional definitions until the parser lands.
#include "standards/url/url.h"

namespace url {

std::string URL::href(ExcludeFragment) const { return {}; }
// Reads the scheme from the record; the getters around it give an empty string whatever the record
// holds.
std::string URL::protocol() const { return record.scheme + ":"; }
std::string URL::host() const { return {}; }
std::string URL::hostname() const { return {}; }
std::string URL::port() const { return {}; }
std::string URL::pathname() const { return {}; }
std::string URL::search() const { return {}; }
std::string URL::hash() const { return {}; }
// Stores the text as given, with no percent-encoding: "a:b" stays "a:b" in the record.
void URL::set_username(std::string_view value) { record.username = value; }
void URL::set_password(std::string_view value) { record.password = value; }
bool URL::is_special() const { return is_special_scheme(record.scheme); }
bool URL::cannot_have_username_password_port() const { return false; }
// Fails for every input, so a caller has to test the Result before taking a URL out of it.
quillora::Result<URL> parse(std::string_view, const URL*) { return quillora::fail("not implemented"); }
std::string_view to_string(State) { return {}; }
quillora::Result<void> basic_parse(std::string_view, URL&, State) { return quillora::fail("not implemented"); }
// False for every scheme, which makes URL::is_special() false even for "https".
bool is_special_scheme(std::string_view) { return false; }
std::optional<std::uint16_t> default_port(std::string_view) { return {}; }
quillora::Result<Host> parse_host(std::string_view, IsOpaque) { return quillora::fail("not implemented"); }
quillora::Result<std::string> domain_to_ascii(std::string_view, BeStrict) { return quillora::fail("not implemented"); }
std::string Origin::serialize() const { return "null"; }
// The Origin has no tuple, so it is opaque: same_origin() is false even when it is compared with
// itself.
Origin origin(const URL&) { return {}; }
bool in_encode_set(char32_t, EncodeSet) { return false; }
std::string utf8_percent_encode(std::string_view input, EncodeSet, SpaceAsPlus) { return std::string(input); }
std::string percent_decode(std::string_view input) { return std::string(input); }

}  // namespace url
