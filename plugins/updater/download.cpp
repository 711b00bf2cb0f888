/*
 * Fetches an update's package into memory, reports progress as JSON messages and hands the bytes
 * out once their signature is verified. Headers and client options are settled first; the body
 * then arrives piece by piece in a callback that fills the buffer and feeds the progress sink.
 * Transfer errors and refused statuses are sorted out before the final message and the
 * verification.
 */
#include "plugins/updater/download.h"

#include <algorithm>
#include <charconv>

#include "plugins/updater/signature.h"
#include "standards/base/diagnostics.h"

namespace quillora::plugins::updater {
namespace {

constexpr std::string_view default_accept = "application/octet-stream";
// A "Content-Length" sizes the buffer up front only up to this; a larger body grows it as it comes.
constexpr std::uint64_t largest_reservation = std::uint64_t{1} << 30;

// The update's headers, or those of the command: a name given twice is sent twice.
UpdateResult<HeaderList> request_headers(const PendingUpdate& update, const DownloadOptions& options) {
  HeaderList headers;
  // A list that is given but empty still replaces the update's headers, so just the default
  // "Accept" is added.
  if (options.headers) {
    for (const auto& [name, value] : *options.headers) {
      if (!is_header_name(name)) return std::unexpected(UpdateError::invalid_header_name());
      if (!is_header_value(value)) return std::unexpected(UpdateError::invalid_header_value());
      headers.emplace_back(name, value);
    }
  } else {
    // Not checked again: the update check stores headers that have passed the same two tests.
    headers = update.headers;
  }
  if (!find_header(headers, "Accept")) headers.emplace_back("Accept", default_accept);
  return headers;
}

bool is_success(int status) { return status >= 200 && status <= 299; }

}  // namespace

std::string started_message(std::optional<std::uint64_t> content_length) {
  // Braces are doubled for the formatter. A length of 2048 gives "contentLength":2048 as a bare
  // number, not a string.
  return fmt::format(R"({{"event":"Started","data":{{"contentLength":{}}}}})",
                     content_length ? std::to_string(*content_length) : "null");
}

std::string progress_message(std::size_t chunk_length) {
  return fmt::format(R"({{"event":"Progress","data":{{"chunkLength":{}}}}})", chunk_length);
}

std::string finished_message() { return R"({"event":"Finished"})"; }

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
  if (!std::ranges::all_of(value, [](char c) { return c >= 0x21 && c <= 0x7E; })) return std::nullopt;
  // std::from_chars accepts no plus sign, so "+120" is cut to "120". In "++5" the second sign
  // remains and fails the digit test.
  if (value.starts_with('+')) value.remove_prefix(1);
  // The digit test holds for an empty text, so emptiness needs its own check.
  if (value.empty() || !std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::uint64_t length = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
  // Digits alone can still be too large: 18446744073709551616 is out of range and counts as
  // unknown.
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return length;
}

UpdateResult<Package> download_update(const PendingUpdate& update, const DownloadOptions& options,
                                      const ProgressSink& progress) {
  auto headers = request_headers(update, options);
  if (!headers) return std::unexpected(std::move(headers).error());
  if (update.download_url.record.scheme != "https" && !update.dangerous_insecure_transport_protocol)
    diagnostics::warn("the update package is downloaded over {} from {}, which is not secure",
                      update.download_url.record.scheme, update.download_url.href());

  auto client_options = update.client_options();
  if (options.timeout) client_options.timeout = options.timeout;
  auto client = HttpClient::make(client_options);
  if (!client) return std::unexpected(std::move(client).error());

  Package package;
  bool started = false;
  auto head = client->get(update.download_url, *headers, [&](const ResponseHead& head, std::span<const std::uint8_t> chunk) {
    // The client reports a stopped transfer as success, so the refusal becomes an error after the
    // call, with its status.
    if (!is_success(head.status)) return Next::stop;
    // The exchange yields the old value, so this block runs for the first piece alone.
    if (!std::exchange(started, true)) {
      const auto length = find_header(head.headers, "Content-Length").and_then(parse_content_length);
      // Just a hint for the buffer: a huge announced length reserves no more than 1 GiB, and the
      // real size comes from the pieces.
      if (length) package.reserve(static_cast<std::size_t>(std::min(*length, largest_reservation)));
      progress(started_message(length));
    }
    package.insert(package.end(), chunk.begin(), chunk.end());
    // The size of this piece, not a running total: the receiver has to add them up.
    progress(progress_message(chunk.size()));
    return Next::more;
  });
  if (!head) return std::unexpected(std::move(head).error());
  if (!is_success(head->status)) return std::unexpected(UpdateError::download_refused(head->status));
  progress(finished_message());

  // Needs the complete buffer, so it cannot run while pieces arrive. The version passed is the one
  // the manifest offered.
  if (auto verified = verify_update_signature(package, update.pubkey, update.signature, update.version,
                                              update.require_signed_version);
      !verified)
    return std::unexpected(std::move(verified).error());
  return package;
}

}  // namespace quillora::plugins::updater
