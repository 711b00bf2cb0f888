// https://tc39.es/ecma262/#sec-pattern-semantics: backtracking over the node tree, with each
// matcher handed the continuation it must satisfy.
#include "standards/url_pattern/regex.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <pthread.h>

#include "standards/url_pattern/regex_program.h"
#include "standards/url_pattern/unicode.h"

namespace url_pattern::detail {
namespace {

// Bounds on one match: backtracking steps, and the stack that the matcher's recursion may take,
// which is what the thread has less a margin (or, where that can't be learnt, a nesting depth).
constexpr std::size_t step_budget = 2'000'000;
// Only match() checks the stack, so the margin must hold the frames of the helpers that run
// between two checks.
constexpr std::size_t stack_margin = 128 * 1024;
// Counts nested match() calls, and applies when stack_floor() returns 0.
constexpr std::size_t fallback_depth_budget = 2'000;
// The largest value of the type, which no position in an input can reach.
constexpr std::size_t unset = static_cast<std::size_t>(-1);

// The lowest frame address the matcher may reach on this thread (the stack grows down), or 0.
std::uintptr_t stack_floor() {
  // Worked out once per thread, on first use. A failure is remembered as 0 in the same way.
  thread_local const std::uintptr_t floor = []() -> std::uintptr_t {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
    void* low = nullptr;
    std::size_t size = 0;
    const int result = pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
    // A stack of 256 KiB or less would leave too little above the margin, so the depth limit is
    // used instead.
    if (result != 0 || size <= 2 * stack_margin) return 0;
    return reinterpret_cast<std::uintptr_t>(low) + stack_margin;
  }();
  return floor;
}

// A half-open range of code point indices, not bytes. Both ends are unset while the group has not
// taken part in the match.
struct Span {
  std::size_t begin = unset;
  std::size_t end = unset;
};

// What remains to be matched after a node: the rest of a sequence, the end of a capturing group,
// another iteration of a repeat, or the end of a lookaround or of the whole match.
struct Continuation {
  enum class Kind { sequence, close_group, repeat, look_end, lookbehind_end, done } kind;
  std::size_t node = 0;
  std::size_t index = 0;     // sequence: next child; repeat: iterations done
  std::size_t position = 0;  // group or iteration start; lookbehind: where it must end
  // Points into the stack frame of a caller. That frame is still live whenever the link is
  // followed, because the rest of the match runs inside the call that was given the continuation.
  const Continuation* next = nullptr;
};

// A call returns true only when the node and everything in its continuation have matched, so
// success passes straight up with the captures in place. On an ordinary failure, whoever changed a
// capture puts it back before returning false, so that the next alternative starts clean.
class Matcher {
 public:
  Matcher(const RegexProgram& program, const std::u32string& input, std::vector<Span>& captures)
      : program_(program), input_(input), captures_(captures), stack_floor_(stack_floor()) {
    // Index 0 stays unset here, as group number 0 marks a group that does not capture.
    // Regex::match fills in the whole match itself.
    captures_.assign(program.group_count + 1, Span{});
  }

  MatchOutcome run(std::size_t& start_out) {
    const Continuation done{Continuation::Kind::done};
    // An unanchored search also tries the position after the last code point, where an empty match
    // is still possible. The step count is not reset between starts, so the budget covers the
    // whole search.
    const std::size_t last_start = program_.anchored_at_start ? 0 : input_.size();
    for (std::size_t start = 0; start <= last_start; ++start) {
      std::ranges::fill(captures_, Span{});
      if (match(program_.root, start, &done)) {
        start_out = start;
        return MatchOutcome::matched;
      }
      // After an abort, false means "gave up" and must not be reported as no match.
      if (aborted_) return MatchOutcome::too_complex;
    }
    return MatchOutcome::no_match;
  }

  const std::vector<Span>& captures() const { return captures_; }
  std::size_t match_end() const { return match_end_; }

 private:
  struct DepthGuard {
    explicit DepthGuard(std::size_t& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    std::size_t& depth_;
  };

  // Callers fold the input but compare it with the node's characters as they are, so a program
  // that ignores case must hold them already folded.
  char32_t canonical(char32_t c) const { return program_.ignore_case ? simple_case_fold(c) : c; }

  // Whether the single-code-point node `node` accepts `c`.
  bool accepts(const Node& node, char32_t c) const {
    switch (node.op) {
      case Op::character: return canonical(c) == node.character;
      case Op::any: return !is_line_terminator(c);
      case Op::set: return program_.sets[node.set].contains(canonical(c));
      default: return false;
    }
  }
  static bool is_single_code_point(const Node& node) {
    return node.op == Op::character || node.op == Op::any || node.op == Op::set;
  }

  // https://tc39.es/ecma262/#sec-iswordchar, with the extra word characters of "ui".
  bool is_word_character(std::size_t position) const {
    // Also covers the position before the start: at position 0 the caller passes 0 - 1, which
    // wraps to the largest value and counts as no word character.
    if (position >= input_.size()) return false;
    return word_set().contains(input_[position]) ||
           (program_.ignore_case && word_set().contains(simple_case_fold(input_[position])));
  }

  bool resume(const Continuation* k, std::size_t position) {
    switch (k->kind) {
      case Continuation::Kind::done:
        match_end_ = position;
        return true;
      case Continuation::Kind::look_end:
        look_end_ = position;
        return true;
      case Continuation::Kind::lookbehind_end:
        return position == k->position;
      case Continuation::Kind::sequence:
        return match_sequence(k->node, k->index, position, k->next);
      case Continuation::Kind::close_group: {
        // The capture is set before the rest runs, so that later backreferences see it, and is put
        // back if the rest fails.
        Span& capture = captures_[program_.nodes[k->node].group];
        const Span saved = capture;
        capture = {k->position, position};
        if (resume(k->next, position)) return true;
        capture = saved;
        return false;
      }
      case Continuation::Kind::repeat: {
        // Without the next test a body that can match nothing, such as the one in "(?:a*)*", would
        // iterate at the same position without end. Empty iterations still count up to the
        // minimum.
        const Node& node = program_.nodes[k->node];
        // An iteration past the minimum that matched nothing ends the repetition as a failure.
        if (position == k->position && k->index >= node.min) return false;
        // The continuation holds the number of iterations done before this one, hence the + 1.
        return match_repeat(k->node, k->index + 1, position, k->next);
      }
    }
    return false;
  }

  bool match_sequence(std::size_t node_index, std::size_t child, std::size_t position, const Continuation* k) {
    const Node& node = program_.nodes[node_index];
    if (child == node.children.size()) return resume(k, position);
    // The last child gets the outer continuation directly, which saves a link on the stack and a
    // pass through resume().
    if (child + 1 == node.children.size()) return match(node.children[child], position, k);
    const Continuation rest{Continuation::Kind::sequence, node_index, child + 1, 0, k};
    return match(node.children[child], position, &rest);
  }

  // https://tc39.es/ecma262/#sec-runtime-semantics-repeatmatcher-abstract-operation
  bool match_repeat(std::size_t node_index, std::size_t count, std::size_t position, const Continuation* k) {
    const Node& node = program_.nodes[node_index];
    if (node.max != unbounded && count >= node.max) return resume(k, position);
    const auto iterate = [&] {
      // Captures inside the body start each iteration undefined.
      const std::size_t first = node.first_group, end = node.end_group;
      // Up to four groups are saved without a heap allocation, which matters because this runs for
      // each iteration.
      std::array<Span, 4> small;
      std::vector<Span> large;
      Span* saved = small.data();
      if (end - first > small.size()) {
        large.resize(end - first);
        saved = large.data();
      }
      for (std::size_t g = first; g < end; ++g) {
        saved[g - first] = captures_[g];
        captures_[g] = Span{};
      }
      // Records where this iteration starts, so that resume() can tell whether it consumed
      // anything.
      const Continuation again{Continuation::Kind::repeat, node_index, count, position, k};
      if (match(node.children[0], position, &again)) return true;
      for (std::size_t g = first; g < end; ++g) captures_[g] = saved[g - first];
      return false;
    };
    // Below the minimum there is no choice: going on without another iteration is not allowed.
    if (count < node.min) return iterate();
    // Greedy tries one more iteration before the rest, lazy the other way round. The abort test
    // keeps the second choice from running once a limit is hit.
    if (!node.lazy) return iterate() || (!aborted_ && resume(k, position));
    return resume(k, position) || (!aborted_ && iterate());
  }

  // A repeat of one code point: matched by a loop rather than by recursion per iteration.
  bool match_simple_repeat(const Node& node, std::size_t position, const Continuation* k) {
    const Node& body = program_.nodes[node.children[0]];
    std::size_t available = 0;
    // Capped by the input that is left, so the loops below never read past its end.
    const std::size_t limit = std::min<std::size_t>(node.max, input_.size() - position);
    if (node.lazy) {
      // Takes as few code points as possible: the rest is tried first at the minimum, and one more
      // is accepted after each failure.
      for (std::size_t count = 0;; ++count) {
        if (count >= node.min) {
          if (resume(k, position + count)) return true;
          if (aborted_ || ++steps_ > step_budget) return abort();
        }
        if (count >= limit || !accepts(body, input_[position + count])) return false;
      }
    }
    while (available < limit && accepts(body, input_[position + available])) ++available;
    if (available < node.min) return false;
    // Gives back one code point at a time. With 3 available and a minimum of 1 the body sees 3, 2
    // and 1; comparing before the decrement also lets a minimum of 0 end properly with an unsigned
    // count. No captures need restoring, since the body has no groups.
    for (std::size_t count = available + 1; count-- > node.min;) {
      if (resume(k, position + count)) return true;
      if (aborted_ || ++steps_ > step_budget) return abort();
    }
    return false;
  }

  bool stack_exhausted() const {
    if (stack_floor_ == 0) return depth_ > fallback_depth_budget;
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < stack_floor_;
  }

  // The flag is never cleared, so each pending call unwinds with false and starts no further work.
  bool abort() {
    aborted_ = true;
    return false;
  }

  bool match(std::size_t node_index, std::size_t position, const Continuation* k) {
    // Each node visited costs a step, and the limits are tested before the node recurses any
    // deeper.
    if (aborted_ || ++steps_ > step_budget || stack_exhausted()) return abort();
    const DepthGuard guard(depth_);
    const Node& node = program_.nodes[node_index];
    switch (node.op) {
      case Op::empty: return resume(k, position);
      case Op::character:
      case Op::any:
      case Op::set:
        return position < input_.size() && accepts(node, input_[position]) && resume(k, position + 1);
      case Op::literal: {
        const std::size_t length = node.text.size();
        // The position never exceeds the input size, so the subtraction can't wrap.
        if (input_.size() - position < length) return false;
        for (std::size_t i = 0; i < length; ++i) {
          if (canonical(input_[position + i]) != node.text[i]) return false;
        }
        return resume(k, position + length);
      }
      case Op::sequence: return match_sequence(node_index, 0, position, k);
      case Op::alternation:
        // The continuation is part of each attempt. For "(?:a|ab)c" on "abc" the first branch
        // matches "a", fails at "c", and the second is then tried.
        for (const std::size_t child : node.children) {
          if (match(child, position, k)) return true;
          if (aborted_) return false;
        }
        return false;
      case Op::group: {
        if (node.group == 0) return match(node.children[0], position, k);
        const Continuation close{Continuation::Kind::close_group, node_index, 0, position, k};
        return match(node.children[0], position, &close);
      }
      case Op::repeat:
        // The loop version saves no captures, so it is chosen only when the body holds no group.
        if (node.first_group == node.end_group && is_single_code_point(program_.nodes[node.children[0]])) {
          return match_simple_repeat(node, position, k);
        }
        return match_repeat(node_index, 0, position, k);
      // Here and at line_end only the ends of the input count; line breaks inside it make no
      // difference.
      case Op::line_start: return position == 0 && resume(k, position);
      case Op::line_end: return position == input_.size() && resume(k, position);
      case Op::word_boundary: {
        const bool boundary = is_word_character(position - 1) != is_word_character(position);
        return boundary != node.negate && resume(k, position);
      }
      case Op::lookahead:
      case Op::lookbehind: return match_lookaround(node, position, k);
      case Op::backreference: return match_backreference(node, position, k);
    }
    return false;
  }

  // https://tc39.es/ecma262/#sec-assertion (lookarounds). Once its body has matched, a lookaround
  // is not backtracked into. A lookbehind tries each start before the position, nearest last.
  bool match_lookaround(const Node& node, std::size_t position, const Continuation* k) {
    const std::vector<Span> saved = captures_;
    bool matched = false;
    if (node.op == Op::lookahead) {
      // The body gets its own end in place of the outer continuation. It therefore returns as soon
      // as it has matched, and a later failure can't reopen it.
      const Continuation end{Continuation::Kind::look_end};
      matched = match(node.children[0], position, &end);
    } else {
      const Continuation end{Continuation::Kind::lookbehind_end, 0, 0, position};
      for (std::size_t start = 0; start <= position && !matched && !aborted_; ++start) {
        matched = match(node.children[0], start, &end);
      }
    }
    // Must come before the negated case, where a false caused by an abort would otherwise count as
    // success.
    if (aborted_) return false;
    if (node.negate) {
      // Captures set inside a negated body are never visible to the rest.
      captures_ = saved;
      return !matched && resume(k, position);
    }
    if (matched && resume(k, position)) return true;
    captures_ = saved;
    return false;
  }

  // https://tc39.es/ecma262/#sec-backreference-matcher
  bool match_backreference(const Node& node, std::size_t position, const Continuation* k) {
    const Span capture = captures_[node.group];
    // A group that has not taken part matches the empty text, so the reference succeeds without
    // consuming anything.
    if (capture.begin == unset) return resume(k, position);
    const std::size_t length = capture.end - capture.begin;
    if (position + length > input_.size()) return false;
    for (std::size_t i = 0; i < length; ++i) {
      if (canonical(input_[capture.begin + i]) != canonical(input_[position + i])) return false;
    }
    return resume(k, position + length);
  }

  const RegexProgram& program_;
  const std::u32string& input_;
  std::vector<Span>& captures_;
  std::size_t steps_ = 0;
  std::size_t depth_ = 0;
  std::uintptr_t stack_floor_;
  bool aborted_ = false;
  std::size_t match_end_ = 0;
  std::size_t look_end_ = 0;
};

}  // namespace

MatchOutcome Regex::match(std::string_view input, std::vector<std::optional<Capture>>* captures) const {
  // The buffers are kept per thread, so that repeated matches reuse their memory.
  thread_local std::u32string code_points;
  thread_local std::vector<std::size_t> offsets;
  thread_local std::vector<Span> spans;
  code_points.clear();
  offsets.clear();
  for (std::size_t i = 0; i < input.size();) {
    // Maps code point indices back to bytes. For "é/" the offsets are 0, 2 and 3, so the span from
    // 0 to 1 becomes bytes 0 to 2. The decoder advances the index itself.
    offsets.push_back(i);
    code_points.push_back(decode_utf8(input, i));
  }
  // The extra entry is needed because a span may end after the last code point.
  offsets.push_back(input.size());
  Matcher matcher(*program_, code_points, spans);
  std::size_t start = 0;
  const MatchOutcome outcome = matcher.run(start);
  // Without a match the caller's captures are left untouched, and a null pointer asks for the
  // outcome alone.
  if (outcome == MatchOutcome::matched && captures) {
    captures->assign(program_->group_count + 1, std::nullopt);
    (*captures)[0] = Capture{offsets[start], offsets[matcher.match_end()]};
    for (std::size_t g = 1; g <= program_->group_count; ++g) {
      const Span span = matcher.captures()[g];
      if (span.begin != unset) (*captures)[g] = Capture{offsets[span.begin], offsets[span.end]};
    }
  }
  return outcome;
}

std::size_t Regex::group_count() const { return program_->group_count; }

std::optional<std::size_t> Regex::group_at(std::size_t offset) const {
  const auto& offsets = program_->group_offsets;
  const auto it = std::ranges::find(offsets, offset);
  if (it == offsets.end()) return std::nullopt;
  // Groups are numbered from 1, as 0 is the whole match.
  return static_cast<std::size_t>(it - offsets.begin()) + 1;
}

}  // namespace url_pattern::detail
