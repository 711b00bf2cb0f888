// The UTS #46 mapping table of the Unicode version that the URL Standard's tests follow, where it
// differs from the one in the system's ICU (Unicode 15.0 in Debian 12's ICU 72). Each entry is
// applied to a domain before ICU maps it, so ICU sees what the newer table would have given.
//
// The whole table can go once the system ICU implements Unicode 17.0 (ICU 78).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace url::detail {

// `domain` (UTF-8) with the newer table's mappings applied; `domain` itself when none applies.
std::string apply_newer_idna_mappings(std::string_view domain);

// Ideographs newer than ICU's tables are valid in labels, but ICU refuses them. They are hidden
// behind an ideograph that ICU knows while ICU maps and checks the domain, and put back into the
// labels that held them, which are then encoded with Punycode here.
struct HiddenIdeographs {
  std::string text;               // the domain with each newer ideograph replaced; empty if none
  std::vector<char32_t> hidden;   // the ideographs replaced, in order
};
HiddenIdeographs hide_newer_ideographs(std::string_view domain);

// The ASCII domain, from ICU's ASCII and Unicode results for the text of `hide_newer_ideographs`.
std::optional<std::string> restore_newer_ideographs(std::string_view ascii, std::string_view unicode,
                                                    const std::vector<char32_t>& hidden);

}  // namespace url::detail
