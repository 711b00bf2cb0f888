// context-dump: builds the application context and prints it as one JSON document.
//   context-dump > context.json
#include <cstdio>

#include "tests/context/context_json.h"

int main() {
  auto context = quillora::context::build_application_context(quillora::context::AssetTable{});
  if (!context) {
    std::fprintf(stderr, "context-dump: %s\n", context.error().message.c_str());
    return 1;
  }
  std::puts(tests::context_to_json(*context).dump(2).c_str());
  return 0;
}
