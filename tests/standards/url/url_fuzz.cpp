// Any byte string is parsed without a crash, hang or out-of-bounds read, with and without a base and
// from every state override; a URL that parses serializes to a text that parses back to it.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "standards/url/url.h"

namespace {

void check_round_trip(const url::URL& u) {
  const std::string href = u.href();
  const auto again = url::parse(href);
  if (!again || again->href() != href) std::abort();
  (void)u.protocol(), (void)u.host(), (void)u.pathname(), (void)u.search(), (void)u.hash();
  (void)url::origin(u).serialize();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const auto u = url::parse(input)) check_round_trip(*u);

  static const url::URL base = *url::parse("https://quillora.example/app/notes/7?id=42#top");
  static const url::URL file_base = *url::parse("file:///C:/notes/7");
  if (const auto u = url::parse(input, &base)) check_round_trip(*u);
  if (const auto u = url::parse(input, &file_base)) check_round_trip(*u);

  // The first byte picks a state override and a record to run it on.
  if (size > 0) {
    const auto state = static_cast<url::State>(data[0] % (static_cast<unsigned>(url::State::fragment) + 1));
    static const url::URL records[] = {base, file_base, *url::parse("quillora:open"), url::URL{}};
    url::URL u = records[(data[0] >> 5) % std::size(records)];
    if (state == url::State::opaque_path) u.record.path = std::string();
    if (state == url::State::query) u.record.query.emplace();
    if (state == url::State::fragment) u.record.fragment.emplace();
    (void)url::basic_parse(input.substr(1), u, state);
    (void)u.href();
  }
  (void)url::domain_to_ascii(input);
  (void)url::domain_to_ascii(input, url::BeStrict::yes);
  return 0;
}
