// The basic URL parser (https://url.spec.whatwg.org/#concept-basic-url-parser) as a state machine:
// one member function per state, each run with the code point at `pointer` (a byte of UTF-8 text,
// which is enough, since every delimiter is ASCII and non-ASCII bytes are only copied or encoded).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "standards/url/internal.h"

namespace url::detail {

class BasicParser {
 public:
  BasicParser(std::string_view input, URL& url, const URL* base, std::optional<State> state_override)
      : input_(input), url_(url), base_(base), state_override_(state_override),
        state_(state_override.value_or(State::scheme_start)) {}

  // Runs the machine over the whole input.
  quillora::Result<void> run();

 private:
  // What a state tells the machine: go on with the next code point, stop with success ("return"),
  // or stop with failure (the reason is in `failure_`).
  enum class Step { proceed, done, failed };
  static constexpr int eof = -1;

  Step scheme_start_state(int c);
  Step scheme_state(int c);
  Step no_scheme_state(int c);
  Step special_relative_or_authority_state(int c);
  Step path_or_authority_state(int c);
  Step relative_state(int c);
  Step relative_slash_state(int c);
  Step special_authority_slashes_state(int c);
  Step special_authority_ignore_slashes_state(int c);
  Step authority_state(int c);
  Step host_state(int c);
  Step host_ends(std::string_view host_text, int c);
  // Whether c ends a host (or an authority) other than by a port.
  bool ends_host(int c) const { return c == eof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\'); }
  Step port_state(int c);
  Step file_state(int c);
  Step file_slash_state(int c);
  Step file_host_state(int c);
  Step path_start_state(int c);
  Step path_state(int c);
  Step opaque_path_state(int c);
  Step query_state(int c);
  Step fragment_state(int c);

  template <typename... Args>
  Step fail(fmt::format_string<Args...> format, Args&&... args) {
    failure_ = fmt::format(format, std::forward<Args>(args)...);
    return Step::failed;
  }
  Step fail_host(const quillora::Error& error) {
    failure_ = error.message;
    return Step::failed;
  }

  // https://url.spec.whatwg.org/#remaining: the text after the code point at `pointer`.
  std::string_view remaining() const {
    const auto next = static_cast<std::size_t>(pointer_ + 1);
    return next <= input_.size() ? input_.substr(next) : std::string_view();
  }
  std::string_view from_pointer() const { return input_.substr(static_cast<std::size_t>(pointer_)); }
  bool is_special() const { return special_; }
  void set_scheme(std::string scheme);
  // url's path as a list. The standard never runs a list state on an opaque path; a caller that
  // gives such a state override gets a list path instead.
  PathSegments& segments() {
    if (url_.has_opaque_path()) url_.record.path = PathSegments();
    return std::get<PathSegments>(url_.record.path);
  }
  // https://url.spec.whatwg.org/#shorten-a-urls-path
  void shorten_path();

  std::string_view input_;
  URL& url_;
  const URL* base_;
  std::optional<State> state_override_;
  State state_;
  std::ptrdiff_t pointer_ = 0;
  std::string buffer_;
  bool special_ = false;  // whether url's scheme is special, kept in step with the scheme
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  std::string failure_;
};

}  // namespace url::detail
