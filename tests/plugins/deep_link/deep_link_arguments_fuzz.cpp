// libFuzzer target: the argument lists that a second launch hands over (outside input) and that the
// program is started with. The input is split at its NUL bytes into the arguments, the first being
// the program path; the list is read as it stands and as the bus delivers it (invalid UTF-8
// replaced). Whatever is recognised must be stored and announced alike, as a one-element array of
// a URL of the configured scheme.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/text.h"
#include "plugins/deep_link/deep_link_state.h"

namespace {

using quillora::plugins::deep_link::DeepLinkState;

void check(const std::vector<std::string>& arguments) {
  static const auto settings =
      **quillora::plugins::deep_link::read_deep_link_settings({{"desktop", {{"schemes", {"quillora"}}}}});
  std::vector<std::string> announced;
  DeepLinkState state(settings, [&](std::string payload) { announced.push_back(std::move(payload)); });
  state.find_deep_link_in_arguments(arguments);
  const auto current = state.current();
  if (announced.size() != (current ? 1u : 0u)) std::abort();
  if (!current) return;
  if (current->size() != 1 || !(*current)[0].starts_with("quillora:")) std::abort();
  if (nlohmann::json::parse(announced[0]) != nlohmann::json(*current)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) arguments.emplace_back();
    else arguments.back() += static_cast<char>(data[i]);
  }
  check(arguments);
  for (auto& argument : arguments) argument = quillora::bridge::utf8_lossy(argument);
  check(arguments);
  return 0;
}
