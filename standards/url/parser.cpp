// https://url.spec.whatwg.org/#concept-basic-url-parser: the machine, and its states up to the port.
// The file, path, query and fragment states are in parser_path.cpp.
#include "standards/url/parser.h"

#include <array>

namespace url {
namespace detail {

quillora::Result<void> BasicParser::run() {
  special_ = is_special_scheme(url_.record.scheme);
  const auto size = static_cast<std::ptrdiff_t>(input_.size());
  for (;;) {
    const int c = pointer_ < size ? static_cast<unsigned char>(input_[static_cast<std::size_t>(pointer_)]) : eof;
    Step step = Step::proceed;
    switch (state_) {
      case State::scheme_start: step = scheme_start_state(c); break;
      case State::scheme: step = scheme_state(c); break;
      case State::no_scheme: step = no_scheme_state(c); break;
      case State::special_relative_or_authority: step = special_relative_or_authority_state(c); break;
      case State::path_or_authority: step = path_or_authority_state(c); break;
      case State::relative: step = relative_state(c); break;
      case State::relative_slash: step = relative_slash_state(c); break;
      case State::special_authority_slashes: step = special_authority_slashes_state(c); break;
      case State::special_authority_ignore_slashes: step = special_authority_ignore_slashes_state(c); break;
      case State::authority: step = authority_state(c); break;
      case State::host:
      case State::hostname: step = host_state(c); break;
      case State::port: step = port_state(c); break;
      case State::file: step = file_state(c); break;
      case State::file_slash: step = file_slash_state(c); break;
      case State::file_host: step = file_host_state(c); break;
      case State::path_start: step = path_start_state(c); break;
      case State::path: step = path_state(c); break;
      case State::opaque_path: step = opaque_path_state(c); break;
      case State::query: step = query_state(c); break;
      case State::fragment: step = fragment_state(c); break;
    }
    if (step == Step::done) return {};
    if (step == Step::failed) return std::unexpected(quillora::Error{std::move(failure_)});
    // If after a run pointer points to the EOF code point, the machine is done.
    if (pointer_ >= size) return {};
    ++pointer_;
  }
}

void BasicParser::set_scheme(std::string scheme) {
  url_.record.scheme = std::move(scheme);
  special_ = is_special_scheme(url_.record.scheme);
}

// https://url.spec.whatwg.org/#scheme-start-state
BasicParser::Step BasicParser::scheme_start_state(int c) {
  // 1. If c is an ASCII alpha, append c, lowercased, to buffer, and set state to scheme state.
  if (c != eof && is_ascii_alpha(static_cast<char>(c))) {
    buffer_ += ascii_lower(static_cast<char>(c));
    state_ = State::scheme;
    return Step::proceed;
  }
  // 2. Otherwise, if state override is not given, set state to no scheme state and decrease pointer by 1.
  if (!state_override_) {
    state_ = State::no_scheme;
    --pointer_;
    return Step::proceed;
  }
  // 3. Otherwise, return failure.
  return fail("scheme does not start with an ASCII letter");
}

// https://url.spec.whatwg.org/#scheme-state
BasicParser::Step BasicParser::scheme_state(int c) {
  // 1. If c is an ASCII alphanumeric, U+002B (+), U+002D (-), or U+002E (.), append c, lowercased, to buffer.
  const auto in_scheme = [](char ch) { return is_ascii_alphanumeric(ch) || ch == '+' || ch == '-' || ch == '.'; };
  if (c != eof && in_scheme(static_cast<char>(c))) {
    // The whole run at once.
    auto i = static_cast<std::size_t>(pointer_);
    for (; i < input_.size() && in_scheme(input_[i]); ++i) buffer_ += ascii_lower(input_[i]);
    pointer_ = static_cast<std::ptrdiff_t>(i) - 1;
    return Step::proceed;
  }
  // 2. Otherwise, if c is U+003A (:), then:
  if (c == ':') {
    // 2.1. With a state override, some scheme changes leave url as it is.
    if (state_override_) {
      const bool buffer_special = is_special_scheme(buffer_);
      if (special_ != buffer_special) return Step::done;
      if ((url_.includes_credentials() || url_.record.port) && buffer_ == "file") return Step::done;
      if (url_.record.scheme == "file" && url_.record.host && url_.record.host->kind == Host::Kind::empty) {
        return Step::done;
      }
    }
    // 2.2. Set url's scheme to buffer.
    set_scheme(std::move(buffer_));
    buffer_.clear();
    // 2.3. If state override is given: drop a port that is the scheme's default port, and return.
    if (state_override_) {
      if (url_.record.port && url_.record.port == default_port(url_.record.scheme)) url_.record.port.reset();
      return Step::done;
    }
    // 2.4-2.9. The state after the scheme.
    if (url_.record.scheme == "file") {
      state_ = State::file;
    } else if (special_ && base_ != nullptr && base_->record.scheme == url_.record.scheme) {
      state_ = State::special_relative_or_authority;
    } else if (special_) {
      state_ = State::special_authority_slashes;
    } else if (remaining().starts_with('/')) {
      state_ = State::path_or_authority;
      ++pointer_;
    } else {
      url_.record.path = std::string();
      state_ = State::opaque_path;
    }
    return Step::proceed;
  }
  // 3. Otherwise, if state override is not given, set buffer to the empty string, state to no
  // scheme state, and start over (from the first code point in input).
  if (!state_override_) {
    buffer_.clear();
    state_ = State::no_scheme;
    pointer_ = -1;
    return Step::proceed;
  }
  // 4. Otherwise, return failure.
  return fail("scheme holds a code point that is not allowed there");
}

// https://url.spec.whatwg.org/#no-scheme-state
BasicParser::Step BasicParser::no_scheme_state(int c) {
  // 1. If base is null, or base has an opaque path and c is not U+0023 (#), return failure.
  if (base_ == nullptr) return fail("relative URL without a base");
  if (base_->has_opaque_path() && c != '#') return fail("relative URL whose base has an opaque path");
  // 2. Otherwise, if base has an opaque path and c is U+0023 (#): only the fragment is new.
  if (base_->has_opaque_path()) {
    set_scheme(base_->record.scheme);
    url_.record.path = base_->record.path;
    url_.record.query = base_->record.query;
    url_.record.fragment.emplace();
    state_ = State::fragment;
    return Step::proceed;
  }
  // 3-4. A relative URL, or a file one.
  state_ = base_->record.scheme != "file" ? State::relative : State::file;
  --pointer_;
  return Step::proceed;
}

// https://url.spec.whatwg.org/#special-relative-or-authority-state
BasicParser::Step BasicParser::special_relative_or_authority_state(int c) {
  if (c == '/' && remaining().starts_with('/')) {
    state_ = State::special_authority_ignore_slashes;
    ++pointer_;
  } else {
    state_ = State::relative;
    --pointer_;
  }
  return Step::proceed;
}

// https://url.spec.whatwg.org/#path-or-authority-state
BasicParser::Step BasicParser::path_or_authority_state(int c) {
  if (c == '/') {
    state_ = State::authority;
  } else {
    state_ = State::path;
    --pointer_;
  }
  return Step::proceed;
}

// https://url.spec.whatwg.org/#relative-state
BasicParser::Step BasicParser::relative_state(int c) {
  // 1-2. Assert: base's scheme is not "file". Set url's scheme to base's scheme. (Only a state
  // override can reach this state without a base.)
  if (base_ == nullptr) return fail("relative URL without a base");
  set_scheme(base_->record.scheme);
  // 3-4. A slash (or, for special URLs, a backslash) starts a path or an authority.
  if (c == '/' || (special_ && c == '\\')) {
    state_ = State::relative_slash;
    return Step::proceed;
  }
  // 5. Otherwise everything up to the path comes from base.
  auto& record = url_.record;
  record.username = base_->record.username;
  record.password = base_->record.password;
  record.host = base_->record.host;
  record.port = base_->record.port;
  record.path = base_->record.path;
  record.query = base_->record.query;
  if (c == '?') {
    record.query.emplace();
    state_ = State::query;
  } else if (c == '#') {
    record.fragment.emplace();
    state_ = State::fragment;
  } else if (c != eof) {
    record.query.reset();
    shorten_path();
    state_ = State::path;
    --pointer_;
  }
  return Step::proceed;
}

// https://url.spec.whatwg.org/#relative-slash-state
BasicParser::Step BasicParser::relative_slash_state(int c) {
  if (base_ == nullptr) return fail("relative URL without a base");
  if (special_ && (c == '/' || c == '\\')) {
    state_ = State::special_authority_ignore_slashes;
  } else if (c == '/') {
    state_ = State::authority;
  } else {
    auto& record = url_.record;
    record.username = base_->record.username;
    record.password = base_->record.password;
    record.host = base_->record.host;
    record.port = base_->record.port;
    state_ = State::path;
    --pointer_;
  }
  return Step::proceed;
}

// https://url.spec.whatwg.org/#special-authority-slashes-state
BasicParser::Step BasicParser::special_authority_slashes_state(int c) {
  state_ = State::special_authority_ignore_slashes;
  if (c == '/' && remaining().starts_with('/')) {
    ++pointer_;
  } else {
    --pointer_;
  }
  return Step::proceed;
}

// https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
BasicParser::Step BasicParser::special_authority_ignore_slashes_state(int c) {
  if (c != '/' && c != '\\') {
    state_ = State::authority;
    --pointer_;
  }
  return Step::proceed;
}

// https://url.spec.whatwg.org/#authority-state
BasicParser::Step BasicParser::authority_state(int c) {
  // An authority without "@" is all host: the machine would copy it into buffer only to go back
  // over it, so it goes to the host state at once.
  if (!at_sign_seen_ && buffer_.empty()) {
    const auto start = static_cast<std::size_t>(pointer_);
    std::size_t end = start;
    while (end < input_.size() && input_[end] != '@' && input_[end] != '/' && input_[end] != '?' &&
           input_[end] != '#' && !(special_ && input_[end] == '\\')) {
      ++end;
    }
    if (end == input_.size() || input_[end] != '@') {
      state_ = State::host;
      --pointer_;
      return Step::proceed;
    }
  }
  // 1. If c is U+0040 (@), the buffer was userinfo.
  if (c == '@') {
    // 1.2. If atSignSeen is true, then prepend "%40" to buffer.
    if (at_sign_seen_) buffer_.insert(0, "%40");
    at_sign_seen_ = true;
    // 1.4. Everything before the first ":" is the username, the rest the password.
    for (const char code_point : buffer_) {
      if (code_point == ':' && !password_token_seen_) {
        password_token_seen_ = true;
        continue;
      }
      append_percent_encoded(password_token_seen_ ? url_.record.password : url_.record.username, code_point,
                             EncodeSet::userinfo);
    }
    buffer_.clear();
    return Step::proceed;
  }
  // 2. Otherwise, at the end of the authority, go back to its start and parse the host.
  if (c == eof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\')) {
    if (at_sign_seen_ && buffer_.empty()) return fail("credentials without a host");
    pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
    buffer_.clear();
    state_ = State::host;
    return Step::proceed;
  }
  // 3. Otherwise, append c to buffer.
  buffer_ += static_cast<char>(c);
  return Step::proceed;
}

// https://url.spec.whatwg.org/#host-state (also the hostname state)
BasicParser::Step BasicParser::host_state(int c) {
  // 1. If state override is given and url's scheme is "file", then decrease pointer by 1 and set
  // state to file host state.
  if (state_override_ && url_.record.scheme == "file") {
    --pointer_;
    state_ = State::file_host;
    return Step::proceed;
  }
  // 2-3. At the end of the host (the buffer holds it).
  if ((c == ':' && !inside_brackets_) || ends_host(c)) return host_ends(buffer_, c);
  // 4. Otherwise, keep track of brackets and append c to buffer, with the plain code points after
  // it. A host that is such a run from its start is taken from the input as it stands.
  if (c != '[' && c != ']' && !inside_brackets_) {
    const auto start = static_cast<std::size_t>(pointer_);
    std::size_t end = start;
    while (end < input_.size()) {
      const char ch = input_[end];
      if (ch == ':' || ch == '/' || ch == '?' || ch == '#' || ch == '\\' || ch == '[' || ch == ']') break;
      ++end;
    }
    const int next = end < input_.size() ? static_cast<unsigned char>(input_[end]) : eof;
    if (buffer_.empty() && end > start && (next == ':' || ends_host(next))) {
      pointer_ = static_cast<std::ptrdiff_t>(end);
      return host_ends(input_.substr(start, end - start), next);
    }
    if (end == start) end = start + 1;  // c itself (a backslash of a non-special URL)
    buffer_.append(input_.substr(start, end - start));
    pointer_ = static_cast<std::ptrdiff_t>(end) - 1;
    return Step::proceed;
  }
  if (c == '[') inside_brackets_ = true;
  if (c == ']') inside_brackets_ = false;
  buffer_ += static_cast<char>(c);
  return Step::proceed;
}

// Steps 2 and 3 of the host state: `c` (at `pointer`) ends the host `host_text`.
BasicParser::Step BasicParser::host_ends(std::string_view host_text, int c) {
  // 2. If c is U+003A (:) and insideBrackets is false: a port follows.
  if (c == ':') {
    if (host_text.empty()) return fail("port without a host");
    if (state_override_ == State::hostname) return fail("hostname holds a port");
    auto host = parse_host(host_text, special_ ? IsOpaque::no : IsOpaque::yes);
    if (!host) return fail_host(host.error());
    url_.record.host = std::move(*host);
    buffer_.clear();
    state_ = State::port;
    return Step::proceed;
  }
  // 3. Otherwise, decrease pointer by 1, and then the path starts.
  --pointer_;
  if (special_ && host_text.empty()) return fail("special URL without a host");
  if (state_override_ && host_text.empty() && (url_.includes_credentials() || url_.record.port)) {
    return Step::done;
  }
  auto host = parse_host(host_text, special_ ? IsOpaque::no : IsOpaque::yes);
  if (!host) return fail_host(host.error());
  url_.record.host = std::move(*host);
  buffer_.clear();
  state_ = State::path_start;
  return state_override_ ? Step::done : Step::proceed;
}

// https://url.spec.whatwg.org/#port-state
BasicParser::Step BasicParser::port_state(int c) {
  // 1. If c is an ASCII digit, append c to buffer.
  if (c != eof && is_ascii_digit(static_cast<char>(c))) {
    buffer_ += static_cast<char>(c);
    return Step::proceed;
  }
  // 2. Otherwise, at the end of the port (or of the input given with a state override).
  if (c == eof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\') || state_override_) {
    if (!buffer_.empty()) {
      std::uint32_t port = 0;
      for (const char digit : buffer_) {
        port = port * 10 + static_cast<std::uint32_t>(digit - '0');
        if (port > 65535) return fail("port {} is out of range", excerpt(buffer_));
      }
      if (default_port(url_.record.scheme) == port) {
        url_.record.port.reset();
      } else {
        url_.record.port = static_cast<std::uint16_t>(port);
      }
      buffer_.clear();
      if (state_override_) return Step::done;
    }
    if (state_override_) return fail("port is not a number");
    state_ = State::path_start;
    --pointer_;
    return Step::proceed;
  }
  // 3. Otherwise, port-invalid validation error, return failure.
  return fail("port holds a code point that is not a digit");
}

}  // namespace detail

namespace {

// https://url.spec.whatwg.org/#concept-basic-url-parser steps 2-3, and the reading of bytes that
// are not UTF-8: `input` itself when it has no ASCII tab or newline and is valid UTF-8 (the common
// case, found in one pass), else a cleaned copy in `storage`.
std::string_view clean_input(std::string_view input, std::string& storage) {
  // One table lookup per byte: 1 for an ASCII tab or newline, 2 for a byte that is not ASCII.
  static constexpr auto byte_classes = [] {
    std::array<unsigned char, 256> table{};
    table['\t'] = table['\n'] = table['\r'] = 1;
    for (std::size_t b = 0x80; b < 256; ++b) table[b] = 2;
    return table;
  }();
  unsigned seen = 0;
  for (const char c : input) seen |= byte_classes[static_cast<unsigned char>(c)];
  const bool tab_or_newline = (seen & 1) != 0, non_ascii = (seen & 2) != 0;
  if (tab_or_newline) {
    storage.reserve(input.size());
    for (const char c : input) {
      if (!detail::is_ascii_tab_or_newline(c)) storage += c;
    }
    input = storage;
  }
  if (non_ascii && !detail::is_valid_utf8(input)) {
    storage = detail::replace_invalid_utf8(input);
    input = storage;
  }
  return input;
}

}  // namespace

quillora::Result<URL> parse(std::string_view input, const URL* base) {
  // 1.1. Remove any leading and trailing C0 control or space from input.
  while (!input.empty() && detail::is_c0_control_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && detail::is_c0_control_or_space(input.back())) input.remove_suffix(1);
  // 2-3. Remove all ASCII tab or newline from input.
  std::string storage;
  input = clean_input(input, storage);
  URL url;
  auto result = detail::BasicParser(input, url, base, std::nullopt).run();
  if (!result) return quillora::fail("invalid URL: {}", result.error().message);
  return url;
}

quillora::Result<void> basic_parse(std::string_view input, URL& url, State state_override) {
  std::string storage;
  input = clean_input(input, storage);
  return detail::BasicParser(input, url, nullptr, state_override).run();
}

std::string_view to_string(State state) {
  switch (state) {
    case State::scheme_start: return "scheme start state";
    case State::scheme: return "scheme state";
    case State::no_scheme: return "no scheme state";
    case State::special_relative_or_authority: return "special relative or authority state";
    case State::path_or_authority: return "path or authority state";
    case State::relative: return "relative state";
    case State::relative_slash: return "relative slash state";
    case State::special_authority_slashes: return "special authority slashes state";
    case State::special_authority_ignore_slashes: return "special authority ignore slashes state";
    case State::authority: return "authority state";
    case State::host: return "host state";
    case State::hostname: return "hostname state";
    case State::port: return "port state";
    case State::file: return "file state";
    case State::file_slash: return "file slash state";
    case State::file_host: return "file host state";
    case State::path_start: return "path start state";
    case State::path: return "path state";
    case State::opaque_path: return "opaque path state";
    case State::query: return "query state";
    case State::fragment: return "fragment state";
  }
  return "unknown state";
}

}  // namespace url
