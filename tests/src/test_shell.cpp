// The program with a test context: the real context with the members that
// QUILLORA_TEST_CONTEXT (a JSON object) changes:
//   {"frontEndUrl": "http://127.0.0.1:4711/", "plugins": {"process": {"unexpected": true}}}
// The real program reads no such variable; only this test build does.
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "src/lib/run.h"

namespace {

using quillora::Result;
using quillora::context::ApplicationContext;

Result<ApplicationContext> build_test_context(quillora::context::AssetTable assets) {
  auto context = quillora::context::build_application_context(std::move(assets));
  if (!context) return context;
  const char* text = std::getenv("QUILLORA_TEST_CONTEXT");
  if (!text) return context;
  const auto changes = nlohmann::json::parse(text, nullptr, false);
  if (!changes.is_object()) return quillora::fail("QUILLORA_TEST_CONTEXT is not a JSON object");
  if (const auto front_end = changes.find("frontEndUrl"); front_end != changes.end()) {
    auto address = url::parse(front_end->get<std::string>());
    if (!address) return std::unexpected(address.error());
    context->config.build.front_end_url = std::move(*address);
  }
  if (const auto plugins = changes.find("plugins"); plugins != changes.end())
    for (const auto& [name, value] : plugins->items()) context->config.plugins[name] = value;
  return context;
}

}  // namespace

int main(int argc, char** argv) { return quillora::run_with_context(argc, argv, &build_test_context); }
