// The package download: a GET of the pending update's package address with the update's client
// settings, progress reported as it arrives, and the signature check of the bytes that came. The
// package is held once, in the buffer that the body was read into; it moves from there into the
// resource table or into the installation.
//
//   auto package = download_update(*update, {headers, timeout}, [&](std::string message) {
//     (void)channel.send(bridge::ChannelBody::json(std::move(message)));
//   });
//   if (package) rid = resources.add(std::make_shared<DownloadedPackage>(std::move(*package)));
//
// Blocks its thread while it waits on the network: run it on the async run time's blocking pool.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/updater/http_client.h"
#include "plugins/updater/pending_update.h"
#include "plugins/updater/update_error.h"
#include "shell/resource_table.h"

namespace quillora::plugins::updater {

using Package = std::vector<std::uint8_t>;

// A downloaded package, kept in the resource table of the web view that downloaded it until an
// installation succeeds.
struct DownloadedPackage final : shell::Resource {
  explicit DownloadedPackage(Package bytes) : bytes(std::move(bytes)) {}
  Package bytes;
};

// The progress messages, JSON without spaces: {"event":"Started","data":{"contentLength":N}} (N
// null when unknown), {"event":"Progress","data":{"chunkLength":N}} and {"event":"Finished"}.
[[nodiscard]] std::string started_message(std::optional<std::uint64_t> content_length);
[[nodiscard]] std::string progress_message(std::size_t chunk_length);
[[nodiscard]] std::string finished_message();

// A "Content-Length" value: visible ASCII only, an optional "+", then decimal digits that fit an
// unsigned 64-bit number; anything else is unknown.
[[nodiscard]] std::optional<std::uint64_t> parse_content_length(std::string_view value);

// What the page's command may change for this download.
struct DownloadOptions {
  std::optional<HeaderList> headers;                 // replaces the update's headers entirely
  std::optional<std::chrono::milliseconds> timeout;  // replaces the update's time-out
};

// Receives each progress message, in order, on the downloading thread.
using ProgressSink = std::function<void(std::string message)>;

// Downloads the package of `update` and verifies it against the update's key, signature and
// version. Started goes with the first piece of the body, Progress with each piece, Finished at
// its end and before the verification; a refused status sends nothing, a body that breaks off no
// Finished. Bytes that fail the verification are dropped.
[[nodiscard]] UpdateResult<Package> download_update(const PendingUpdate& update, const DownloadOptions& options,
                                                    const ProgressSink& progress);

}  // namespace quillora::plugins::updater
