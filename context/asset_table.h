// The front-end files that the shell serves itself on its own scheme, with the content-security
// hashes of its pages. This program serves none: the table is empty.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillora::context {

// How the shell reaches the files it serves.
class Assets {
 public:
  virtual ~Assets() = default;

  // Called once by the shell after the start-up windows exist and before the setup hook.
  virtual void setup() = 0;
  // The bytes of the file at `path`, or nothing.
  [[nodiscard]] virtual std::optional<std::span<const std::uint8_t>> get(std::string_view path) const = 0;
  // Every path with its bytes.
  virtual void iterate(const std::function<void(std::string_view, std::span<const std::uint8_t>)>& visit) const = 0;
  // The content-security hashes that apply to page `path`: the global ones, then the page's own.
  [[nodiscard]] virtual std::vector<std::string_view> csp_hashes(std::string_view path) const = 0;
};

struct AssetTable final : Assets {
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> files;
  std::vector<std::string> global_csp_hashes;
  std::map<std::string, std::vector<std::string>, std::less<>> page_csp_hashes;

  void setup() override {}
  [[nodiscard]] std::optional<std::span<const std::uint8_t>> get(std::string_view path) const override;
  void iterate(const std::function<void(std::string_view, std::span<const std::uint8_t>)>& visit) const override;
  [[nodiscard]] std::vector<std::string_view> csp_hashes(std::string_view path) const override;
};

}  // namespace quillora::context
