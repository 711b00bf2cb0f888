// Page-supplied addresses, keys and labels through the caller classification and the grant query:
// nothing crashes, only the window "main" is ever admitted, and every admitted grant belongs to the
// key asked for and admits the caller's kind.
// Input: key, window label and address, separated by line feeds.
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "context/application_context.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillora::context;
  static const ApplicationContext context = std::move(*build_application_context({}));
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto next = [&input] {
    std::string_view part = input.substr(0, input.find('\n'));
    input.remove_prefix(std::min(input.size(), part.size() + 1));
    return part;
  };
  const std::string_view key = next();
  const std::string_view window = next();
  auto address = url::parse(input);
  if (!address) return 0;
  const CallerOrigin origin = classify_caller(*address, context.config);
  auto grants = context.authority.match_grants(key, window, window, origin);
  if (!grants) return 0;
  if (window != "main" || grants->empty()) std::abort();
  const auto& all = context.authority.allowed_commands.find(key)->second;
  for (const CommandGrant* grant : *grants) {
    if (grant < all.data() || grant >= all.data() + all.size()) std::abort();
    if (grant->caller.is_local() != origin.is_local()) std::abort();
  }
  return 0;
}
