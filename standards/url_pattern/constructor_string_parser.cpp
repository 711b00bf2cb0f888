// https://urlpattern.spec.whatwg.org/#constructor-string-parsing
#include <algorithm>
#include <optional>

#include "standards/url_pattern/canonicalization.h"
#include "standards/url/url.h"
#include "standards/url_pattern/component.h"
#include "standards/url_pattern/quick_routes.h"
#include "standards/url_pattern/tokenizer.h"
#include "standards/url_pattern/unicode.h"
#include "standards/url_pattern/url_pattern.h"

namespace url_pattern {
namespace {

using detail::Token;
using detail::TokenType;

// https://urlpattern.spec.whatwg.org/#constructor-string-parser-state
enum class State { init, protocol, authority, username, password, hostname, port, pathname, search, hash, done };

// https://urlpattern.spec.whatwg.org/#constructor-string-parser
class ConstructorStringParser {
 public:
  // `input` is kept as a view, so its text must outlive the parser. The token list must not be
  // empty, because get_safe_token falls back on its last token.
  ConstructorStringParser(std::string_view input, std::vector<Token> token_list)
      : input_(input), token_list_(std::move(token_list)) {}

  // https://urlpattern.spec.whatwg.org/#parse-a-constructor-string, step 2 onwards.
  quillora::Result<Init> run() {
    // Each round handles the token at token_index_ and then advances by token_increment_. That is
    // 1 unless change_state or rewind has set it to 0, which means token_index_ already points at
    // the next token to read.
    while (token_index_ < token_list_.size()) {
      token_increment_ = 1;
      // 2.2: the end of the input.
      if (token_list_[token_index_].type == TokenType::end) {
        // Reaching the end in this state means that no protocol suffix was found, so the string is
        // relative. Its first token decides: "?q" is a search, "#h" a hash, and anything else, the
        // empty string included, a pathname.
        if (state_ == State::init) {
          rewind();
          if (is_hash_prefix()) change_state(State::hash, 1);
          else if (is_search_prefix()) change_state(State::search, 1);
          else change_state(State::pathname, 0);
          token_index_ += token_increment_;
          continue;
        }
        if (state_ == State::authority) {
          rewind_and_set_state(State::hostname);
          token_index_ += token_increment_;
          continue;
        }
        change_state(State::done, 0);
        break;
      }
      // 2.3-2.4: nothing inside "{...}" changes the state.
      if (is_group_open()) {
        ++group_depth_;
        token_index_ += token_increment_;
        continue;
      }
      // Tokens inside the group are skipped, so a delimiter there stays part of the current
      // component. The closing token itself goes on to step(), where it matches no delimiter.
      if (group_depth_ > 0) {
        if (is_group_close()) {
          --group_depth_;
        } else {
          token_index_ += token_increment_;
          continue;
        }
      }
      // 2.5
      if (auto stepped = step(); !stepped) return std::unexpected(stepped.error());
      token_index_ += token_increment_;
    }
    // 3. A host with no port given matches only the default port.
    if (result_.hostname && !result_.port) result_.port = "";
    return std::move(result_);
  }

 private:
  // Examines one token. A delimiter of the current state causes a transition; any other token is
  // passed over and ends up in the text that change_state cuts out later. An error can come only
  // from working out the protocol flag.
  quillora::Result<void> step() {
    switch (state_) {
      case State::init:
        // The rewind makes the protocol state read from the start and meet this same ":" again,
        // where the transition is decided.
        if (is_protocol_suffix()) rewind_and_set_state(State::protocol);
        break;
      case State::protocol:
        if (is_protocol_suffix()) {
          // Must run before change_state, which moves component_start_ and so loses the extent of
          // the protocol text. The flag is also needed just below to choose the next state.
          if (auto computed = compute_protocol_matches_special_scheme_flag(); !computed) return computed;
          State next_state = State::pathname;
          std::size_t skip = 1;
          if (next_is_authority_slashes()) {
            next_state = State::authority;
            skip = 3;
          } else if (protocol_matches_special_scheme_) {
            next_state = State::authority;
          }
          change_state(next_state, skip);
        }
        break;
      case State::authority:
        if (is_identity_terminator()) {
          rewind_and_set_state(State::username);
        } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
          rewind_and_set_state(State::hostname);
        }
        break;
      case State::username:
        // With an "@" and no ":" before it, the password stays unset.
        if (is_password_prefix()) change_state(State::password, 1);
        else if (is_identity_terminator()) change_state(State::hostname, 1);
        break;
      case State::password:
        if (is_identity_terminator()) change_state(State::hostname, 1);
        break;
      case State::hostname:
        // Colons inside brackets belong to an IPv6 address: in "[::1]:80" only the last one is
        // seen at depth 0 and starts the port.
        if (is_ipv6_open()) ++hostname_ipv6_bracket_depth_;
        else if (is_ipv6_close()) --hostname_ipv6_bracket_depth_;
        else if (is_port_prefix() && hostname_ipv6_bracket_depth_ == 0) change_state(State::port, 1);
        else if (is_pathname_start()) change_state(State::pathname, 0);
        else if (is_search_prefix()) change_state(State::search, 1);
        else if (is_hash_prefix()) change_state(State::hash, 1);
        break;
      case State::port:
        // The "/" is kept as the first character of the pathname, hence the skip of 0, while "?"
        // and "#" are dropped by a skip of 1.
        if (is_pathname_start()) change_state(State::pathname, 0);
        else if (is_search_prefix()) change_state(State::search, 1);
        else if (is_hash_prefix()) change_state(State::hash, 1);
        break;
      case State::pathname:
        if (is_search_prefix()) change_state(State::search, 1);
        else if (is_hash_prefix()) change_state(State::hash, 1);
        break;
      case State::search:
        if (is_hash_prefix()) change_state(State::hash, 1);
        break;
      case State::hash:
      case State::done:
        break;
    }
    return {};
  }

  // Gives null for init, authority and done, which have no text of their own, so leaving them
  // stores nothing.
  std::optional<std::string>* result_member(State state) {
    switch (state) {
      case State::protocol: return &result_.protocol;
      case State::username: return &result_.username;
      case State::password: return &result_.password;
      case State::hostname: return &result_.hostname;
      case State::port: return &result_.port;
      case State::pathname: return &result_.pathname;
      case State::search: return &result_.search;
      case State::hash: return &result_.hash;
      default: return nullptr;
    }
  }

  // https://urlpattern.spec.whatwg.org/#change-state
  void change_state(State new_state, std::size_t skip) {
    // 1
    if (auto* member = result_member(state_)) *member = make_component_string();
    // 2: components skipped over between the old state and the new one.
    if (state_ != State::init && new_state != State::done) {
      // Each flag tells whether the state being left comes before the component it names, and each
      // one includes the previous. A component passed over on the way to a later one becomes empty
      // text instead of staying unset, so it no longer counts as unspecified.
      const bool before_hostname = state_ == State::protocol || state_ == State::authority ||
                                   state_ == State::username || state_ == State::password;
      const bool before_pathname = before_hostname || state_ == State::hostname || state_ == State::port;
      const bool before_search = before_pathname || state_ == State::pathname;
      if (before_hostname &&
          (new_state == State::port || new_state == State::pathname || new_state == State::search ||
           new_state == State::hash) &&
          !result_.hostname) {
        result_.hostname = "";
      }
      if (before_pathname && (new_state == State::search || new_state == State::hash) && !result_.pathname) {
        result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
      }
      if (before_search && new_state == State::hash && !result_.search) result_.search = "";
    }
    // 3-6
    state_ = new_state;
    // Comes after the text has been cut out, which needs the old token_index_ as its end. The new
    // component starts past the skipped delimiter, and the zero increment keeps run() from
    // stepping over its first token.
    token_index_ += skip;
    component_start_ = token_index_;
    token_increment_ = 0;
  }

  // https://urlpattern.spec.whatwg.org/#rewind
  void rewind() {
    // Goes back to the first token of the current component, which is token 0 until the first
    // change_state.
    token_index_ = component_start_;
    token_increment_ = 0;
  }

  // https://urlpattern.spec.whatwg.org/#rewind-and-set-state
  void rewind_and_set_state(State state) {
    // Unlike change_state, this stores nothing and leaves component_start_ alone: the same tokens
    // are read again under the new state.
    rewind();
    state_ = state;
  }

  // https://urlpattern.spec.whatwg.org/#get-a-safe-token
  const Token& get_safe_token(std::size_t index) const {
    // Looking ahead may pass the end, as next_is_authority_slashes does when a ":" is the last
    // character.
    if (index < token_list_.size()) return token_list_[index];
    return token_list_.back();  // the end token
  }

  // https://urlpattern.spec.whatwg.org/#is-a-non-special-pattern-char
  bool is_non_special_pattern_char(std::size_t index, char value) const {
    const Token& token = get_safe_token(index);
    // The type is checked as well as the text, so a token that is pattern syntax is not taken for
    // a delimiter. An escaped character whose value matches does count as one.
    if (token.value.size() != 1 || token.value[0] != value) return false;
    return token.type == TokenType::character || token.type == TokenType::escaped_character ||
           token.type == TokenType::invalid_character;
  }

  // https://urlpattern.spec.whatwg.org/#is-a-protocol-suffix
  bool is_protocol_suffix() const { return is_non_special_pattern_char(token_index_, ':'); }

  // https://urlpattern.spec.whatwg.org/#next-is-authority-slashes
  bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(token_index_ + 1, '/') && is_non_special_pattern_char(token_index_ + 2, '/');
  }

  // https://urlpattern.spec.whatwg.org/#is-an-identity-terminator
  bool is_identity_terminator() const { return is_non_special_pattern_char(token_index_, '@'); }
  // https://urlpattern.spec.whatwg.org/#is-a-password-prefix
  bool is_password_prefix() const { return is_non_special_pattern_char(token_index_, ':'); }
  // https://urlpattern.spec.whatwg.org/#is-a-port-prefix
  bool is_port_prefix() const { return is_non_special_pattern_char(token_index_, ':'); }
  // https://urlpattern.spec.whatwg.org/#is-a-pathname-start
  bool is_pathname_start() const { return is_non_special_pattern_char(token_index_, '/'); }

  // https://urlpattern.spec.whatwg.org/#is-a-search-prefix
  // A "?" that follows a group is its modifier, not the start of the search.
  bool is_search_prefix() const {
    if (is_non_special_pattern_char(token_index_, '?')) return true;
    if (token_list_[token_index_].value != "?") return false;
    // Reached when "?" was read as syntax instead of as a character. With no token before it there
    // is nothing to modify, so it starts a search.
    if (token_index_ == 0) return true;
    // In "/x?y" the "?" follows a plain character and starts the search; in "/:id?" it follows a
    // name and remains in the pathname.
    const TokenType previous = get_safe_token(token_index_ - 1).type;
    return !(previous == TokenType::name || previous == TokenType::regexp || previous == TokenType::close ||
             previous == TokenType::asterisk);
  }

  // https://urlpattern.spec.whatwg.org/#is-a-hash-prefix
  bool is_hash_prefix() const { return is_non_special_pattern_char(token_index_, '#'); }
  // https://urlpattern.spec.whatwg.org/#is-a-group-open
  bool is_group_open() const { return token_list_[token_index_].type == TokenType::open; }
  // https://urlpattern.spec.whatwg.org/#is-a-group-close
  bool is_group_close() const { return token_list_[token_index_].type == TokenType::close; }
  // https://urlpattern.spec.whatwg.org/#is-an-ipv6-open
  bool is_ipv6_open() const { return is_non_special_pattern_char(token_index_, '['); }
  // https://urlpattern.spec.whatwg.org/#is-an-ipv6-close
  bool is_ipv6_close() const { return is_non_special_pattern_char(token_index_, ']'); }

  // https://urlpattern.spec.whatwg.org/#make-a-component-string
  std::string make_component_string() const {
    const std::size_t start = get_safe_token(component_start_).index;
    const std::size_t end = token_list_[token_index_].index;
    return std::string(input_.substr(start, end - start));
  }

  // https://urlpattern.spec.whatwg.org/#compute-protocol-matches-a-special-scheme-flag
  quillora::Result<void> compute_protocol_matches_special_scheme_flag() {
    const std::string protocol_string = make_component_string();
    // Plain text compiles into a component that matches that text, canonicalized, and nothing else.
    if (detail::quick_routes_enabled() && protocol_string.find_first_of(":*?+(){}\\") == std::string::npos) {
      // Canonicalizing first lets the comparison work on the scheme's normal form, and text that
      // is no valid protocol ends the parse with an error.
      auto protocol = detail::canonicalize_protocol(protocol_string);
      if (!protocol) return std::unexpected(protocol.error());
      if (url::is_special_scheme(*protocol)) protocol_matches_special_scheme_ = true;
      return {};
    }
    // A protocol with pattern syntax is compiled and tried on the special schemes. "http{s}?"
    // matches "http", which is enough to set the flag. The component is used only for this test
    // and then dropped.
    auto protocol_component =
        detail::compile_component(protocol_string, detail::canonicalize_protocol, detail::default_options);
    if (!protocol_component) return std::unexpected(protocol_component.error());
    if (detail::protocol_component_matches_special_scheme(*protocol_component)) protocol_matches_special_scheme_ = true;
    return {};
  }

  std::string_view input_;
  std::vector<Token> token_list_;
  Init result_;
  // An index into token_list_, like token_index_, and not an offset into the text.
  std::size_t component_start_ = 0;
  std::size_t token_index_ = 0;
  std::size_t token_increment_ = 1;
  std::size_t group_depth_ = 0;
  // Signed, because a "]" without an earlier "[" takes it below zero.
  std::ptrdiff_t hostname_ipv6_bracket_depth_ = 0;
  // Set while leaving the protocol state; change_state reads it later for the default pathname.
  bool protocol_matches_special_scheme_ = false;
  State state_ = State::init;
};

// The init record of a constructor string of the shape "scheme://host[:port][/path]", built as
// the parser above builds it, without tokens: the scheme is plain, nothing can open a group, an
// identity, an IPv6 host, a search or a hash, and the one ":" after the scheme, if any, comes
// before the path and before a digit (so it is a port prefix, not the start of a name).
// Fills `result` (an empty record) and gives true, or gives false for any other shape.
bool parse_simple_constructor_string(std::string_view input, Init& result) {
  const std::size_t scheme_end = input.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return false;
  const auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!is_alpha(input[0])) return false;
  for (const char c : input.substr(0, scheme_end)) {
    // A "+" is legal in a URL scheme but is a modifier in a pattern, so such a scheme is left to
    // the token parser.
    if (!is_alpha(c) && !is_digit(c) && c != '-' && c != '.') return false;
  }
  const std::string_view rest = input.substr(scheme_end + 3);
  // Without a "/" this is the length of `rest`, so the host and port cuts below work the same with
  // or without a path.
  const std::size_t path_start = std::min(rest.find('/'), rest.size());
  std::size_t port_prefix = std::string_view::npos;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    // Turns away spaces, control characters and non-ASCII bytes. A byte from 0x80 up is negative
    // where char is signed and fails the first test; where char is unsigned it fails the second.
    if (c <= 0x20 || c >= 0x7F) return false;
    switch (c) {
      case '@': case '?': case '#': case '[': case ']': case '{': case '}': case '(': case ')': case '\\': case '+':
        return false;
      case ':':
        if (i > path_start || port_prefix != std::string_view::npos || i + 1 >= rest.size() || !is_digit(rest[i + 1])) {
          return false;
        }
        port_prefix = i;
        break;
      default: break;
    }
  }
  // `result` is first written here, after all checks, so a false return leaves it empty.
  result.protocol.emplace(input.substr(0, scheme_end));
  if (port_prefix == std::string_view::npos) {
    result.hostname.emplace(rest.substr(0, path_start));
    // An empty port, not an unset one, as run() gives a hostname that has no port.
    result.port.emplace();
  } else {
    result.hostname.emplace(rest.substr(0, port_prefix));
    // For "localhost:8080/a" port_prefix is 9 and path_start 14, so 4 characters are taken from
    // offset 10: "8080".
    result.port.emplace(rest.substr(port_prefix + 1, path_start - port_prefix - 1));
  }
  if (path_start < rest.size()) result.pathname.emplace(rest.substr(path_start));
  return true;
}

}  // namespace

quillora::Result<Init> parse_constructor_string(std::string_view input) {
  if (detail::quick_routes_enabled()) {
    quillora::Result<Init> result(std::in_place);
    if (parse_simple_constructor_string(input, *result)) return result;
  }
  // The parser holds a view of `text` and the token indices refer to it, so it has to live until
  // run() returns. The resulting record owns its strings.
  const std::string text = detail::to_scalar_value_string(input);
  auto token_list = detail::tokenize(text, detail::TokenizePolicy::lenient);
  if (!token_list) return std::unexpected(token_list.error());
  return ConstructorStringParser(text, std::move(*token_list)).run();
}

}  // namespace url_pattern
