// The one place that reaches the URL Pattern implementation.
#include <charconv>
#include <utility>

#include "context/access_authority.h"
#include "standards/url_pattern/url_pattern.h"

namespace quillora::context {

namespace {

// Whether a normalized component pattern is plain text, which matches only that very value.
bool is_plain_text(std::string_view pattern) { return pattern.find_first_of("*:(){}\\?+") == std::string_view::npos; }

}  // namespace

// The compiled pattern, and the plain-text scheme, host and port it requires when it names them
// literally: a caller that differs in one of those is turned away without running the matcher.
// The texts are views of the pattern's own, which stays in place for the life of this record.
struct RemotePattern::Compiled {
  url_pattern::URLPattern pattern;
  std::optional<std::string_view> scheme;
  std::optional<std::string_view> hostname;
  std::optional<std::optional<std::uint16_t>> port;

  explicit Compiled(url_pattern::URLPattern compiled) : pattern(std::move(compiled)) {
    if (is_plain_text(pattern.protocol())) scheme = pattern.protocol();
    if (is_plain_text(pattern.hostname())) hostname = pattern.hostname();
    const std::string& port_text = pattern.port();
    if (port_text.empty()) {
      port = std::optional<std::uint16_t>{};
    } else if (is_plain_text(port_text)) {
      std::uint16_t number = 0;
      auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), number);
      if (error == std::errc{} && end == port_text.data() + port_text.size()) port = number;
    }
  }

  // The views would outlive a copy's pattern.
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;

  [[nodiscard]] bool excludes(const url::URL& address) const {
    const auto& record = address.record;
    if (scheme && *scheme != record.scheme) return true;
    if (hostname && *hostname != (record.host ? std::string_view(record.host->serialization) : std::string_view())) {
      return true;
    }
    return port && *port != record.port;
  }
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
  result.compiled_ = std::make_shared<const Compiled>(std::move(*pattern));
  return result;
}

bool RemotePattern::test(const url::URL& address) const {
  return !compiled_->excludes(address) && compiled_->pattern.test(address);
}

}  // namespace quillora::context
