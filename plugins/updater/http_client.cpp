#include "plugins/updater/http_client.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>

#include "standards/base/diagnostics.h"

namespace quillora::plugins::updater {
namespace {

constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// https://www.rfc-editor.org/rfc/rfc9110#section-5.6.2: tchar.
bool is_token_char(char c) {
  return is_ascii_letter(c) || (c >= '0' && c <= '9') || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool is_proxy_scheme(std::string_view scheme) {
  static constexpr std::string_view schemes[] = {"http", "https", "socks4", "socks4a", "socks5", "socks5h"};
  return std::ranges::find(schemes, scheme) != std::end(schemes);
}

// One request on one easy handle: the head of the response being received, and the sink.
struct Transfer {
  CURL* handle;
  const url::URL& address;
  const BodySink& sink;
  ResponseHead head;
  bool head_complete = false;  // the blank line after the current response's headers was seen
  bool redirects = false;      // the current response names a new location
  bool stopped = false;        // the sink ended the transfer

  // The current response is the last one: its headers are complete and it sends us nowhere else.
  [[nodiscard]] bool final_head() const {
    return head_complete && !(redirects && head.status >= 300 && head.status < 400);
  }

  // The address that answered last: the request's own, or where redirects led.
  [[nodiscard]] url::URL current_url() const {
    long redirect_count = 0;
    curl_easy_getinfo(handle, CURLINFO_REDIRECT_COUNT, &redirect_count);
    if (redirect_count == 0) return address;
    const char* effective = nullptr;
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective);
    if (auto parsed = url::parse(effective ? effective : ""); parsed) return std::move(*parsed);
    return address;
  }
};

std::string_view trim(std::string_view text) {
  const auto start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new response (the first, or one after a redirect): "HTTP/1.1 200 OK".
    transfer.head.headers.clear();
    transfer.head_complete = false;
    transfer.redirects = false;
    const auto space = line.find(' ');
    const auto code = space == std::string_view::npos ? std::string_view() : line.substr(space + 1, 3);
    transfer.head.status = 0;
    for (const char c : code) transfer.head.status = c >= '0' && c <= '9' ? transfer.head.status * 10 + (c - '0') : 0;
    transfer.head.url = transfer.current_url();
  } else if (trim(line).empty()) {
    transfer.head_complete = true;
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    const auto name = line.substr(0, colon);
    if (same_header_name(name, "location")) transfer.redirects = true;
    transfer.head.headers.emplace_back(std::string(name), std::string(trim(line.substr(colon + 1))));
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::span chunk(reinterpret_cast<const std::uint8_t*>(data), size * count);
  if (transfer.sink(transfer.head, chunk) == Next::stop) {
    transfer.stopped = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return chunk.size();
}

// Sets the certificate store: the system's, with its bundle file replaced by "SSL_CERT_FILE" and
// its directory by "SSL_CERT_DIR" when they are set, as OpenSSL reads them.
void set_certificate_store(CURL* handle) {
  if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file) curl_easy_setopt(handle, CURLOPT_CAINFO, file);
  if (const char* dir = std::getenv("SSL_CERT_DIR"); dir && *dir) curl_easy_setopt(handle, CURLOPT_CAPATH, dir);
}

}  // namespace

std::string proxy_address(const url::URL& proxy) {
  std::string text = proxy.record.scheme + "://";
  if (proxy.includes_credentials()) {
    text += proxy.record.username;
    if (!proxy.record.password.empty()) text += ":" + proxy.record.password;
    text += "@";
  }
  text += proxy.hostname();
  // The URL leaves out its scheme's default port, and libcurl would take 1080 for an http proxy.
  if (const auto port = proxy.record.port ? proxy.record.port : url::default_port(proxy.record.scheme))
    text += fmt::format(":{}", *port);
  return text;
}

bool same_header_name(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers)
    if (same_header_name(key, name)) return value;
  return std::nullopt;
}

bool is_header_name(std::string_view name) { return !name.empty() && std::ranges::all_of(name, is_token_char); }

bool is_header_value(std::string_view value) {
  return std::ranges::none_of(value, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

UpdateResult<HttpClient> HttpClient::make(const ClientOptions& options) {
  if (options.accept_invalid_hostnames && !options.accept_invalid_certs) {
    diagnostics::debug("updater: host names can go unverified only with certificates unverified too");
    return std::unexpected(UpdateError::http_client(HttpFailure::builder));
  }
  if (options.proxy && !is_proxy_scheme(options.proxy->record.scheme)) {
    diagnostics::debug("updater: the proxy scheme {} is not supported", options.proxy->record.scheme);
    return std::unexpected(UpdateError::http_client(HttpFailure::builder));
  }
  return HttpClient(options);
}

bool HttpClient::speaks(const url::URL& address) {
  return address.record.scheme == "http" || address.record.scheme == "https";
}

UpdateResult<ResponseHead> HttpClient::get(const url::URL& address, const HeaderList& headers, const BodySink& sink,
                                           std::optional<ResponseHead>* final_head) const {
  const auto href = address.href();
  init_curl_once();
  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) return std::unexpected(UpdateError::http_client(HttpFailure::builder, href));
  CURL* curl = handle.get();

  std::unique_ptr<curl_slist, ListDeleter> header_list;
  for (const auto& [name, value] : headers) {
    // "Name;" is libcurl's form for a header with an empty value: "Name:", with nothing but blanks
    // after the colon, would remove the header (and libcurl's own of that name).
    const bool blank = value.find_first_not_of(" \t") == std::string::npos;
    const auto line = blank ? name + ";" : name + ": " + value;
    curl_slist* extended = curl_slist_append(header_list.get(), line.c_str());
    if (!extended) return std::unexpected(UpdateError::http_client(HttpFailure::builder, href));
    (void)header_list.release();
    header_list.reset(extended);
  }

  Transfer transfer{curl, address, sink, ResponseHead{0, {}, address}};
  char error_text[CURL_ERROR_SIZE] = {};
  const auto request_target = address.href(url::ExcludeFragment::yes);
  curl_easy_setopt(curl, CURLOPT_URL, request_target.c_str());
  curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);  // already in the URL standard's form
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, max_redirects);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_USERAGENT, std::string(user_agent).c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list.get());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  set_certificate_store(curl);
  if (options_.accept_invalid_certs) {
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
  }
  if (options_.timeout) {
    // libcurl reads 0 as "no time-out"; a time-out of 0 ms is the shortest it has.
    const auto ms = std::clamp<std::chrono::milliseconds::rep>(options_.timeout->count(), 1, LONG_MAX);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(ms));
  }
  std::string proxy;
  if (options_.proxy) {
    proxy = proxy_address(*options_.proxy);
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "");  // the given proxy for every host, whatever NO_PROXY says
  }
  // A proxy's answer to CONNECT is not the response: it stays out of the head.
  curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK || transfer.stopped) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    transfer.head.status = static_cast<int>(status);
    if (final_head) *final_head = transfer.head;
    return std::move(transfer.head);
  }

  const auto where = transfer.current_url().href();
  diagnostics::debug("updater: request to {} failed: {}", where, *error_text ? error_text : curl_easy_strerror(code));
  if (code == CURLE_TOO_MANY_REDIRECTS) return std::unexpected(UpdateError::http_client(HttpFailure::redirect, where));
  long redirect_count = 0;
  curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirect_count);
  if (code == CURLE_UNSUPPORTED_PROTOCOL)
    return std::unexpected(UpdateError::http_client(redirect_count ? HttpFailure::redirect : HttpFailure::builder, where));
  if (transfer.final_head()) {
    if (final_head) *final_head = std::move(transfer.head);
    return std::unexpected(UpdateError::http_client(HttpFailure::body, where));
  }
  return std::unexpected(UpdateError::http_client(HttpFailure::send, where));
}

}  // namespace quillora::plugins::updater
