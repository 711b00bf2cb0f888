// https://url.spec.whatwg.org/#concept-basic-url-parser: the file, path, query and fragment states.
#include "standards/url/parser.h"

#include <algorithm>

namespace url::detail {
namespace {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != lower[i]) return false;
  }
  return true;
}

// https://url.spec.whatwg.org/#single-dot-path-segment
bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignoring_ascii_case(s, "%2e"); }

// https://url.spec.whatwg.org/#double-dot-path-segment
bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ignoring_ascii_case(s, ".%2e") || equals_ignoring_ascii_case(s, "%2e.") ||
         equals_ignoring_ascii_case(s, "%2e%2e");
}

}  // namespace

void BasicParser::shorten_path() {
  // 1-2. Assert: url does not have an opaque path.
  auto& path = segments();
  // 3. If url's scheme is "file", path's size is 1, and path[0] is a normalized Windows drive
  // letter, then return.
  if (url_.record.scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) return;
  // 4. Remove path's last item, if any.
  if (!path.empty()) path.pop_back();
}

// https://url.spec.whatwg.org/#file-state
BasicParser::Step BasicParser::file_state(int c) {
  // 1-2. Set url's scheme to "file" and url's host to the empty string.
  set_scheme("file");
  url_.record.host = Host{};
  // 3. If c is U+002F (/) or U+005C (\), set state to file slash state.
  if (c == '/' || c == '\\') {
    state_ = State::file_slash;
    return Step::proceed;
  }
  // 4. Otherwise, if base is non-null and base's scheme is "file": start from base.
  if (base_ != nullptr && base_->record.scheme == "file") {
    auto& record = url_.record;
    record.host = base_->record.host;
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
      if (!starts_with_windows_drive_letter(from_pointer())) {
        shorten_path();
      } else {
        record.path = PathSegments();
      }
      state_ = State::path;
      --pointer_;
    }
    return Step::proceed;
  }
  // 5. Otherwise, set state to path state, and decrease pointer by 1.
  state_ = State::path;
  --pointer_;
  return Step::proceed;
}

// https://url.spec.whatwg.org/#file-slash-state
BasicParser::Step BasicParser::file_slash_state(int c) {
  // 1. If c is U+002F (/) or U+005C (\), set state to file host state.
  if (c == '/' || c == '\\') {
    state_ = State::file_host;
    return Step::proceed;
  }
  // 2. Otherwise: keep base's host, and its drive letter unless the input brings its own.
  if (base_ != nullptr && base_->record.scheme == "file") {
    url_.record.host = base_->record.host;
    const auto* base_path = std::get_if<PathSegments>(&base_->record.path);
    if (!starts_with_windows_drive_letter(from_pointer()) && base_path != nullptr && !base_path->empty() &&
        is_normalized_windows_drive_letter(base_path->front())) {
      segments().push_back(base_path->front());
    }
  }
  state_ = State::path;
  --pointer_;
  return Step::proceed;
}

// https://url.spec.whatwg.org/#file-host-state
BasicParser::Step BasicParser::file_host_state(int c) {
  // 2. Otherwise, append c to buffer.
  if (!(c == eof || c == '/' || c == '\\' || c == '?' || c == '#')) {
    buffer_ += static_cast<char>(c);
    return Step::proceed;
  }
  // 1. At the end of the host, decrease pointer by 1, and then:
  --pointer_;
  // 1.1. A drive letter is the path's start, not a host (the buffer stays for the path state).
  if (!state_override_ && is_windows_drive_letter(buffer_)) {
    state_ = State::path;
    return Step::proceed;
  }
  // 1.2. An empty host.
  if (buffer_.empty()) {
    url_.record.host = Host{};
    if (state_override_) return Step::done;
    state_ = State::path_start;
    return Step::proceed;
  }
  // 1.3. Otherwise, parse the host; "localhost" is the empty host.
  auto host = parse_host(buffer_, special_ ? IsOpaque::no : IsOpaque::yes);
  if (!host) return fail_host(host.error());
  if (host->kind == Host::Kind::domain && host->serialization == "localhost") *host = Host{};
  url_.record.host = std::move(*host);
  if (state_override_) return Step::done;
  buffer_.clear();
  state_ = State::path_start;
  return Step::proceed;
}

// https://url.spec.whatwg.org/#path-start-state
BasicParser::Step BasicParser::path_start_state(int c) {
  // 1. If url is special: set state to path state, and go back unless c is a slash.
  if (special_) {
    state_ = State::path;
    if (c != '/' && c != '\\') --pointer_;
  } else if (!state_override_ && c == '?') {
    // 2.
    url_.record.query.emplace();
    state_ = State::query;
  } else if (!state_override_ && c == '#') {
    // 3.
    url_.record.fragment.emplace();
    state_ = State::fragment;
  } else if (c != eof) {
    // 4.
    state_ = State::path;
    if (c != '/') --pointer_;
  } else if (state_override_ && !url_.record.host) {
    // 5. If state override is given and url's host is null, append the empty string to url's path.
    segments().emplace_back();
  }
  return Step::proceed;
}

// https://url.spec.whatwg.org/#path-state
BasicParser::Step BasicParser::path_state(int c) {
  const auto ends_segment = [this](char ch) {
    return ch == '/' || (special_ && ch == '\\') || (!state_override_ && (ch == '?' || ch == '#'));
  };
  const bool slash = c == '/' || (special_ && c == '\\');
  // 2. Otherwise, UTF-8 percent-encode c using the path percent-encode set and append it to buffer
  // (with the code points up to the end of the segment).
  if (c != eof && !ends_segment(static_cast<char>(c))) {
    auto i = static_cast<std::size_t>(pointer_);
    while (i < input_.size() && !ends_segment(input_[i])) {
      std::size_t plain = i;
      while (plain < input_.size() && !ends_segment(input_[plain]) &&
             !byte_in_set(static_cast<unsigned char>(input_[plain]), EncodeSet::path)) {
        ++plain;
      }
      buffer_.append(input_.substr(i, plain - i));
      i = plain;
      if (i < input_.size() && !ends_segment(input_[i])) append_percent_encoded(buffer_, input_[i++], EncodeSet::path);
    }
    pointer_ = static_cast<std::ptrdiff_t>(i) - 1;
    return Step::proceed;
  }
  // 1. At the end of a segment:
  auto& path = segments();
  if (is_double_dot_segment(buffer_)) {
    // 1.2. ".." removes the last segment; at the end of the path it leaves an empty one.
    shorten_path();
    if (!slash) path.emplace_back();
  } else if (is_single_dot_segment(buffer_)) {
    // 1.3. "." adds nothing, but at the end of the path it leaves an empty segment.
    if (!slash) path.emplace_back();
  } else {
    // 1.4. A drive letter of a file URL's first segment is normalized ("C|" becomes "C:").
    if (url_.record.scheme == "file" && path.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
    if (path.empty()) path.reserve(4);
    path.push_back(std::move(buffer_));
  }
  buffer_.clear();
  // 1.6-1.7.
  if (c == '?') {
    url_.record.query.emplace();
    state_ = State::query;
  } else if (c == '#') {
    url_.record.fragment.emplace();
    state_ = State::fragment;
  }
  return Step::proceed;
}

// https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
BasicParser::Step BasicParser::opaque_path_state(int c) {
  if (!url_.has_opaque_path()) url_.record.path = std::string();
  auto& path = std::get<std::string>(url_.record.path);
  if (c == '?') {
    url_.record.query.emplace();
    state_ = State::query;
  } else if (c == '#') {
    url_.record.fragment.emplace();
    state_ = State::fragment;
  } else if (c == ' ') {
    // A space just before the query or fragment is encoded, so that it survives their removal.
    const auto rest = remaining();
    path += rest.starts_with('?') || rest.starts_with('#') ? "%20" : " ";
  } else if (c != eof) {
    append_percent_encoded(path, static_cast<char>(c), EncodeSet::c0_control);
  }
  return Step::proceed;
}

// https://url.spec.whatwg.org/#query-state
BasicParser::Step BasicParser::query_state(int c) {
  // 3. Otherwise, if c is not the EOF code point, append c to buffer (up to the end of the query).
  if (!(c == eof || (!state_override_ && c == '#'))) {
    const auto start = static_cast<std::size_t>(pointer_);
    const std::size_t end = state_override_ ? input_.size() : std::min(input_.find('#', start), input_.size());
    buffer_.append(input_.substr(start, end - start));
    pointer_ = static_cast<std::ptrdiff_t>(end) - 1;
    return Step::proceed;
  }
  // 2. At the end of the query, percent-encode the buffer into url's query.
  if (!url_.record.query) url_.record.query.emplace();
  append_percent_encoded(*url_.record.query, buffer_, special_ ? EncodeSet::special_query : EncodeSet::query);
  buffer_.clear();
  if (c == '#') {
    url_.record.fragment.emplace();
    state_ = State::fragment;
  }
  return Step::proceed;
}

// https://url.spec.whatwg.org/#fragment-state
BasicParser::Step BasicParser::fragment_state(int c) {
  if (!url_.record.fragment) url_.record.fragment.emplace();
  // 1. If c is not the EOF code point, UTF-8 percent-encode c using the fragment percent-encode set
  // and append it to url's fragment (the rest of the input at once).
  if (c != eof) {
    append_percent_encoded(*url_.record.fragment, input_.substr(static_cast<std::size_t>(pointer_)), EncodeSet::fragment);
    pointer_ = static_cast<std::ptrdiff_t>(input_.size()) - 1;
  }
  return Step::proceed;
}

}  // namespace url::detail
