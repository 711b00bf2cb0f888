// Update manifests: any response body is parsed and read as a manifest. Nothing may crash or
// recurse without end; a manifest that reads yields its packages, and the page's answer is written.
#include <string_view>

#include "plugins/updater/check.h"
#include "plugins/updater/manifest.h"

using namespace quillora::plugins::updater;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto body = parse_manifest_body(text);
  if (!body) return 0;
  auto manifest = read_manifest(*body);
  if (!manifest) return 0;
  for (const auto target : {"linux-x86_64-appimage", "linux-x86_64"}) (void)manifest->find_platform(target);
  PendingUpdate update;
  update.version = manifest->version.to_string();
  update.date = manifest->pub_date;
  update.body = manifest->notes;
  update.raw_json = std::move(body->value);
  (void)update_check_result(1, update).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return 0;
}
