#include "bridge/json_reader.h"

#include <string>

#include <fmt/format.h>

namespace quillora::bridge {
namespace {

using nlohmann::json;

// nlohmann's own tree builder, which counts the open arrays and objects and stops the reader at
// the limit; a syntax error is kept as the text the parser would have thrown.
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  DepthLimitedBuilder(json& root, std::size_t enclosing_levels)
      : json_sax_dom_parser(root, false), max_depth_(max_json_depth + enclosing_levels) {}

  bool start_object(std::size_t length) { return enter() && json_sax_dom_parser::start_object(length); }
  bool end_object() {
    --depth_;
    return json_sax_dom_parser::end_object();
  }
  bool start_array(std::size_t length) { return enter() && json_sax_dom_parser::start_array(length); }
  bool end_array() {
    --depth_;
    return json_sax_dom_parser::end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& error) {
    message_ = error.what();
    return false;
  }

  [[nodiscard]] const std::string& message() const { return message_; }

 private:
  bool enter() {
    if (++depth_ <= max_depth_) return true;
    message_ = fmt::format("JSON nested deeper than {} levels", max_json_depth);
    return false;
  }

  std::size_t max_depth_;
  std::size_t depth_ = 0;
  std::string message_;
};

}  // namespace

Result<json> read_json(std::string_view text, std::size_t enclosing_levels) {
  json value;
  DepthLimitedBuilder builder(value, enclosing_levels);
  if (json::sax_parse(text.begin(), text.end(), &builder)) return value;
  return fail("{}", builder.message());
}

}  // namespace quillora::bridge
