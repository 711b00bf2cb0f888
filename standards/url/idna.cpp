// https://url.spec.whatwg.org/#idna
#include <unicode/uidna.h>

#include <algorithm>
#include <memory>

#include "standards/url/internal.h"
#include "standards/url/unicode_compat.h"

namespace url {
namespace {

struct IdnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};
using IdnaPtr = std::unique_ptr<UIDNA, IdnaCloser>;

// UTS #46 processing with CheckHyphens false, CheckBidi true, CheckJoiners true,
// Transitional_Processing false and UseSTD3ASCIIRules as asked. An ICU UTS #46 object is
// immutable once made, so one per option set serves every thread.
IdnaPtr make_uts46(BeStrict be_strict) {
  std::uint32_t options = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                          UIDNA_NONTRANSITIONAL_TO_UNICODE;
  if (be_strict == BeStrict::yes) options |= UIDNA_USE_STD3_RULES;
  UErrorCode status = U_ZERO_ERROR;
  IdnaPtr idna(uidna_openUTS46(options, &status));
  return U_SUCCESS(status) ? std::move(idna) : nullptr;
}

const UIDNA* uts46(BeStrict be_strict) {
  static const IdnaPtr lenient = make_uts46(BeStrict::no);
  static const IdnaPtr strict = make_uts46(BeStrict::yes);
  return be_strict == BeStrict::yes ? strict.get() : lenient.get();
}

// The errors that ICU always reports but that the URL Standard's options leave out: hyphen checks
// (CheckHyphens is false) and, unless strict, the DNS length checks (VerifyDnsLength is false).
constexpr std::uint32_t hyphen_errors = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
constexpr std::uint32_t length_errors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

// An ASCII domain is only lowercased: its labels, "xn--" ones included, are kept as they are
// rather than decoded and checked, as browsers do.
bool is_ascii(std::string_view domain) {
  return std::all_of(domain.begin(), domain.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

enum class Direction { to_ascii, to_unicode };

// Runs ICU's UTS #46 processing of `domain`; fails on the errors that the URL Standard's options count.
quillora::Result<std::string> run_uts46(std::string_view domain, BeStrict be_strict, Direction direction) {
  const UIDNA* idna = uts46(be_strict);
  if (idna == nullptr) return quillora::fail("international domain names are not available");
  if (domain.size() > 0x0FFF'FFFF) return quillora::fail("domain is too long");
  std::string result;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode status = U_ZERO_ERROR;
  const auto convert = [&] {
    info = UIDNA_INFO_INITIALIZER;
    status = U_ZERO_ERROR;
    const auto process = direction == Direction::to_ascii ? uidna_nameToASCII_UTF8 : uidna_nameToUnicodeUTF8;
    return process(idna, domain.data(), static_cast<std::int32_t>(domain.size()), result.data(),
                   static_cast<std::int32_t>(result.size()), &info, &status);
  };
  result.resize(domain.size() * 2 + 32);
  std::int32_t length = convert();
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    result.resize(static_cast<std::size_t>(length));
    length = convert();
  }
  if (U_FAILURE(status)) return quillora::fail("cannot be converted to ASCII");
  std::uint32_t errors = info.errors & ~hyphen_errors;
  if (be_strict == BeStrict::no) errors &= ~length_errors;
  if (errors != 0) return quillora::fail("is not a valid international domain name");
  result.resize(static_cast<std::size_t>(length));
  return result;
}

// UTS #46 ToASCII, with the table entries that changed since ICU's Unicode version.
quillora::Result<std::string> uts46_to_ascii(std::string_view domain, BeStrict be_strict) {
  // Bytes that are not UTF-8 read as U+FFFD, which no domain may hold.
  std::string repaired;
  if (!detail::is_valid_utf8(domain)) {
    repaired = detail::replace_invalid_utf8(domain);
    domain = repaired;
  }
  const std::string mapped = detail::apply_newer_idna_mappings(domain);
  const auto with_stand_ins = detail::hide_newer_ideographs(mapped);
  if (with_stand_ins.hidden.empty()) return run_uts46(mapped, be_strict, Direction::to_ascii);
  auto ascii = run_uts46(with_stand_ins.text, be_strict, Direction::to_ascii);
  if (!ascii) return ascii;
  const auto unicode = run_uts46(with_stand_ins.text, be_strict, Direction::to_unicode);
  if (!unicode) return unicode;
  auto restored = detail::restore_newer_ideographs(*ascii, *unicode, with_stand_ins.hidden);
  if (!restored) return quillora::fail("cannot be converted to ASCII");
  return std::move(*restored);
}

}  // namespace

// https://url.spec.whatwg.org/#concept-domain-to-ascii
quillora::Result<std::string> domain_to_ascii(std::string_view domain, BeStrict be_strict) {
  std::string result;
  if (be_strict == BeStrict::no && is_ascii(domain)) {
    // An ASCII domain is lowercased, and nothing more.
    result.resize(domain.size());
    std::transform(domain.begin(), domain.end(), result.begin(), detail::ascii_lower);
  } else {
    // 1-2. Let result be the result of running UTS #46 ToASCII; if result is a failure value, return failure.
    auto converted = uts46_to_ascii(domain, be_strict);
    if (!converted) return quillora::fail("domain \"{}\" {}", detail::excerpt(domain), converted.error().message);
    result = std::move(*converted);
  }
  // 3. If result is the empty string, domain-to-ASCII validation error, return failure.
  if (result.empty()) return quillora::fail("domain is empty");
  return result;
}

}  // namespace url
