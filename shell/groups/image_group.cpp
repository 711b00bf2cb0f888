// "plugin:image|..." and "plugin:resources|close": images kept in the calling web view's resource
// table, and the removal of any resource the page holds.
#include "bridge/arguments.h"
#include "shell/application.h"
#include "shell/groups/group_support.h"
#include "shell/groups/groups.h"
#include "shell/groups/image_resource.h"
#include "shell/web_view.h"
#include "shell/window.h"

namespace quillora::shell {
namespace {

using nlohmann::json;

// Turns the null of a foreign web view into an error, so a successful result holds a usable
// pointer.
Result<WebView*> web_view_of(const bridge::CommandInvocation& call) {
  auto* web_view = calling_web_view(call);
  if (!web_view) return fail("webview not found");
  return web_view;
}

// Looks only in the calling web view's own table; unlike close, it does not go on to the window or
// the application.
Result<std::shared_ptr<Image>> image_argument(const bridge::CommandInvocation& call) {
  auto rid = bridge::u32_argument(call, "rid");
  if (!rid) return std::unexpected(rid.error());
  auto web_view = web_view_of(call);
  if (!web_view) return std::unexpected(web_view.error());
  return (*web_view)->resources().get<Image>(*rid);
}

// Reads and checks everything before the image is made, so a refused call adds nothing to the
// table.
Result<Value> new_image(Application&, bridge::CommandInvocation& call) {
  auto rgba = byte_list_argument(call, "rgba");
  if (!rgba) return std::unexpected(rgba.error());
  auto width = bridge::u32_argument(call, "width");
  if (!width) return std::unexpected(width.error());
  auto height = bridge::u32_argument(call, "height");
  if (!height) return std::unexpected(height.error());
  // Every later reader takes the pixels as width by height: the bytes must be exactly that many.
  // (Four bytes of each of at most 2^32 - 1 by 2^32 - 1 pixels do not fit 64 bits; their quotient does.)
  const auto pixels = rgba->size() / 4;
  // For 2 by 3 pixels, 24 bytes give 6 pixels, 6 % 2 is 0 and 6 / 2 is 3, so they pass. With 28
  // bytes there are 7 pixels, and 7 / 2 is also 3: only the remainder test refuses them. A width
  // of 0 is handled first to avoid dividing by it, and then takes no bytes, whatever the height.
  if (rgba->size() % 4 != 0 || (*width == 0 ? pixels != 0 : pixels % *width != 0 || pixels / *width != *height))
    return std::unexpected(bridge::argument_error(
        call, "rgba", fmt::format("{} bytes are not 4 for each of {} by {} pixels", rgba->size(), *width, *height)));
  auto web_view = web_view_of(call);
  if (!web_view) return std::unexpected(web_view.error());
  auto image = std::make_shared<Image>();
  image->width = *width;
  image->height = *height;
  image->rgba = std::move(*rgba);
  // The table shares ownership of the image from here on, and what add returns is the page's
  // answer.
  return (*web_view)->resources().add(std::move(image));
}

// The bytes are copied into a JSON array with one number each, so a 2 by 1 image answers with 8
// numbers.
Result<Value> rgba(Application&, bridge::CommandInvocation& call) {
  auto image = image_argument(call);
  if (!image) return std::unexpected(image.error());
  return (*image)->rgba;
}

Result<Value> size(Application&, bridge::CommandInvocation& call) {
  auto image = image_argument(call);
  if (!image) return std::unexpected(image.error());
  return Value{{"width", (*image)->width}, {"height", (*image)->height}};
}

// Both commands stay in the table so that a page gets this explanation rather than an unknown
// command. Neither reads its arguments, so the answer is the same for any input.
Result<Value> undecodable(std::string_view command) {
  return fail("{}: an image from encoded bytes needs PNG or ICO decoding, which this build lacks", command);
}
Result<Value> from_bytes(Application&, bridge::CommandInvocation&) { return undecodable("from_bytes"); }
Result<Value> from_path(Application&, bridge::CommandInvocation&) { return undecodable("from_path"); }

// SyncGroup keeps only a span of this table, which therefore has to have static storage.
constexpr NamedCommand<SyncCommand> image_commands[] = {
    {"new", new_image}, {"rgba", rgba}, {"size", size}, {"from_bytes", from_bytes}, {"from_path", from_path},
};

// The resource goes from the first table that holds it: the web view's, its window's, the
// application's.
Result<Value> close(Application& app, bridge::CommandInvocation& call) {
  auto rid = bridge::u32_argument(call, "rid");
  if (!rid) return std::unexpected(rid.error());
  auto* web_view = calling_web_view(call);
  // A failure here only means that the search goes on, so its error is dropped.
  if (web_view && web_view->resources().close(*rid)) return nullptr;
  // The window is found by its label and may be gone, in which case its table is skipped. A caller
  // that is not a shell web view goes straight to the application's table.
  if (web_view)
    if (const auto window = app.find_window(web_view->window_label()); window && window->resources().close(*rid))
      return nullptr;
  // The last table's error is the one the page sees when no table holds the rid.
  if (auto closed = app.resources().close(*rid); !closed) return std::unexpected(closed.error());
  return nullptr;
}

constexpr NamedCommand<SyncCommand> resources_commands[] = {{"close", close}};

}  // namespace

std::unique_ptr<bridge::CommandGroup> make_image_group(Application& app) {
  return std::make_unique<SyncGroup>("image", app, image_commands);
}

std::unique_ptr<bridge::CommandGroup> make_resources_group(Application& app) {
  return std::make_unique<SyncGroup>("resources", app, resources_commands);
}

}  // namespace quillora::shell
