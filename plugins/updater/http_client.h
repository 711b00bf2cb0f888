// The HTTP client of the updater, on libcurl, built the same way for the update check and the
// package download: a new easy handle for each request, with the updater's user agent, the
// system's certificate store ("SSL_CERT_FILE" and "SSL_CERT_DIR" replace its file and its
// directory), the two dangerous certificate flags, at most 10 redirects, HTTP/1.1 only, http and
// https only, and the given proxy for every scheme or else the environment's proxy variables.
// Failures carry the updater's HTTP client texts.
//
//   auto client = HttpClient::make(options);                       // "builder error"
//   if (!client) return std::unexpected(client.error());
//   auto head = client->get(address, headers, [&](const ResponseHead& head, std::span<const std::uint8_t> chunk) {
//     if (head.status != 200) return Next::stop;                   // read no further
//     body.insert(body.end(), chunk.begin(), chunk.end());
//     return Next::more;
//   });
//   // head->status; "error sending request for url (...)" when no answer came
//
// A client blocks its thread while it waits: run it on the async run time's blocking pool.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugins/updater/update_error.h"
#include "standards/url/url.h"

namespace quillora::plugins::updater {

inline constexpr std::string_view user_agent = "velto-plugin-updater/2.14.1";
inline constexpr long max_redirects = 10;

// Request or response headers by name and value, in order.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Header names compare without regard to ASCII case.
[[nodiscard]] bool same_header_name(std::string_view a, std::string_view b);
// The value of the first header named `name` (in any case), or nothing.
[[nodiscard]] std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name);

// A header name: one or more token characters (RFC 9110, section 5.6.2).
[[nodiscard]] bool is_header_name(std::string_view name);
// A header value that can be sent as it is: no byte 0x00 to 0x08, 0x0A to 0x1F or 0x7F.
[[nodiscard]] bool is_header_value(std::string_view value);

// The proxy as libcurl reads it: scheme, credentials, host and port (the scheme's default when the
// URL names none), without a path.
[[nodiscard]] std::string proxy_address(const url::URL& proxy);

struct ClientOptions {
  bool accept_invalid_certs = false;      // verify neither the certificate nor the host name
  bool accept_invalid_hostnames = false;  // refused ("builder error") unless accept_invalid_certs
  std::optional<std::chrono::milliseconds> timeout;  // for the whole request, body included
  std::optional<url::URL> proxy;          // http, https, socks4, socks4a, socks5 or socks5h
};

// The status and headers of the final response (after redirects).
struct ResponseHead {
  int status = 0;
  HeaderList headers;
  url::URL url;  // the address that answered
};

// What a body reader answers for each piece of the body: go on, or end the transfer here (which is
// no failure of the client).
enum class Next { more, stop };
using BodySink = std::function<Next(const ResponseHead&, std::span<const std::uint8_t>)>;

class HttpClient {
 public:
  // A client with `options`; "builder error" when the flags or the proxy are refused.
  [[nodiscard]] static UpdateResult<HttpClient> make(const ClientOptions& options);

  // Sends GET to `address` on a new easy handle with `headers` (after the client's own) and hands the body to `sink`
  // piece by piece as it arrives (the final response's head with each piece; never for an empty
  // body). Gives the final response's head, or the failure: "error sending request" (no answer,
  // TLS failure, time-out), "error following redirect" (more than 10), "request or response body
  // error" (the body broke off), each " for url (...)" the address concerned; "builder error" for
  // an address of another scheme than http or https. When `final_head` is given it receives the
  // final response's head as soon as that is complete, so that a caller can tell a body that
  // broke off from a request that got no answer.
  [[nodiscard]] UpdateResult<ResponseHead> get(const url::URL& address, const HeaderList& headers,
                                               const BodySink& sink,
                                               std::optional<ResponseHead>* final_head = nullptr) const;

  [[nodiscard]] const ClientOptions& options() const { return options_; }

  // Whether the client can ask `address`: its scheme is http or https.
  [[nodiscard]] static bool speaks(const url::URL& address);

 private:
  explicit HttpClient(ClientOptions options) : options_(std::move(options)) {}
  ClientOptions options_;
};

}  // namespace quillora::plugins::updater
