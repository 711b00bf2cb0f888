// An image kept in a web view's resource table: RGBA pixels, four bytes a pixel, row by row.
// Made by the image group's commands; read by every command that takes an image by its rid.
//
//   auto image = web_view.resources().get<Image>(rid);
//   (*image)->rgba.size() == std::size_t{4} * (*image)->width * (*image)->height
#pragma once

#include <cstdint>
#include <vector>

#include "shell/resource_table.h"

namespace quillora::shell {

struct Image final : Resource {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // exactly 4 * width * height bytes
};

}  // namespace quillora::shell
