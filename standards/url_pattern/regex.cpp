#include "standards/url_pattern/regex.h"

namespace url_pattern::detail {

struct RegexProgram {};

quillora::Result<Regex> Regex::compile(std::string_view, bool) { return quillora::fail("not implemented yet"); }
MatchOutcome Regex::match(std::string_view, std::vector<std::optional<Capture>>*) const { return MatchOutcome::no_match; }
std::size_t Regex::group_count() const { return 0; }
std::optional<std::size_t> Regex::group_at(std::size_t) const { return std::nullopt; }

}  // namespace url_pattern::detail
