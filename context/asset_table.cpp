/*
 * Finds front-end files and page hashes in ordered in-memory maps. Results are views into the
 * table's own storage, so they must not outlive it or the entries they came from.
 */
#include "context/asset_table.h"

namespace quillora::context {

std::optional<std::span<const std::uint8_t>> AssetTable::get(std::string_view path) const {
  auto found = files.find(path);
  if (found == files.end()) return std::nullopt;
  return std::span<const std::uint8_t>(found->second);
}

void AssetTable::iterate(const std::function<void(std::string_view, std::span<const std::uint8_t>)>& visit) const {
  for (const auto& [path, bytes] : files) visit(path, bytes);
}

std::vector<std::string_view> AssetTable::csp_hashes(std::string_view path) const {
  std::vector<std::string_view> hashes(global_csp_hashes.begin(), global_csp_hashes.end());
  // A page without hashes of its own still gets the global ones.
  if (auto page = page_csp_hashes.find(path); page != page_csp_hashes.end()) {
    hashes.insert(hashes.end(), page->second.begin(), page->second.end());
  }
  return hashes;
}

}  // namespace quillora::context
