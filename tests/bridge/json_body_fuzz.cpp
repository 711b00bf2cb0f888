// Fuzzes the body checker against the JSON reader: every text must be judged alike, with the same
// error, and every member of an object must read as the reader's tree holds it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bridge/json_body.h"
#include "bridge/json_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillora::bridge;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto body = JsonBody::read(text);
  const auto tree = read_json(text);
  // A value read where it stands is one the reader takes alone, and the whole text when only
  // white space follows it.
  std::size_t position = 0;
  if (const auto prefix = JsonBody::read_value(text, position)) {
    if (!read_json(prefix->text())) __builtin_trap();
    if (text.find_first_not_of(" \t\r\n", position) == std::string::npos && !tree) __builtin_trap();
  }
  if (body.has_value() != tree.has_value()) __builtin_trap();
  if (!tree) {
    if (body.error().message != tree.error().message) __builtin_trap();
    return 0;
  }
  if (body->is_object() != tree->is_object() || body->value() != *tree) __builtin_trap();
  if (tree->is_object()) {
    for (const auto& [name, value] : tree->items()) {
      if (body->member(name) != value) __builtin_trap();
    }
  }
  return 0;
}
