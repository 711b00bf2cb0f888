/*
 * Gives one read-only view of an image's pixels, whether they are borrowed or owned.
 */
#include "context/application_context.h"

namespace quillora::context {

std::span<const std::uint8_t> Image::rgba() const {
  if (const auto* view = std::get_if<std::span<const std::uint8_t>>(&pixels)) return *view;
  return std::get<std::vector<std::uint8_t>>(pixels);
}

}  // namespace quillora::context
