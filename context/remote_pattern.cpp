// The one place that reaches the URL Pattern implementation.
#include <utility>

#include "context/access_authority.h"
#include "standards/url_pattern/url_pattern.h"

namespace quillora::context {

// The compiled pattern, kept behind the header so that only this file sees URL Pattern.
struct RemotePattern::Compiled {
  url_pattern::URLPattern pattern;
};

Result<RemotePattern> RemotePattern::compile(std::string text) {
  auto init = url_pattern::parse_constructor_string(text);
  if (!init) return std::unexpected(std::move(init).error());
  // A remote pattern accepts every query and fragment, and every path when it names none.
  auto blank = [](const std::optional<std::string>& component) { return !component || component->empty(); };
  if (blank(init->search)) init->search = "*";
  if (blank(init->hash)) init->hash = "*";
  if (blank(init->pathname) || *init->pathname == "/") init->pathname = "*";
  auto pattern = url_pattern::URLPattern::create(*init);
  if (!pattern) return std::unexpected(std::move(pattern).error());
  RemotePattern result;
  result.text_ = std::move(text);
  result.compiled_ = std::make_shared<const Compiled>(Compiled{std::move(*pattern)});
  return result;
}

bool RemotePattern::test(const url::URL& address) const { return compiled_->pattern.test(address); }

}  // namespace quillora::context
