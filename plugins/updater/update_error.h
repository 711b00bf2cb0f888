// The errors of the update road: every failure of an updater command is one `UpdateError`, a kind
// and the text that the page receives (as a JSON string). Each kind has one factory that writes
// its text, so every text is made in one place.
//
//   if (endpoints.empty()) return std::unexpected(UpdateError::no_endpoints());
//   return std::unexpected(UpdateError::http_client(HttpFailure::send, address.href()));
//   // "error sending request for url (https://updates.example/latest.json)"
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "standards/base/result.h"

namespace quillora::plugins::updater {

enum class UpdateErrorKind {
  no_endpoints,
  io,                          // the operating system's message
  json,                        // the JSON reader's message (manifest)
  no_valid_release,
  url,                         // the URL parser's message
  http_client,                 // see HttpFailure
  platform_not_found,
  no_fallback_platform,
  download_refused,
  signature_verification,      // the minisign verifier's message
  base64,                      // the Base64 decoder's message
  signature_not_decodable,
  temporary_directory_elsewhere,
  no_program_in_archive,
  no_temporary_directory,
  package_manager_failed,
  not_a_package,
  invalid_header_value,
  invalid_header_name,
  date_not_written,
  insecure_endpoint,
  signed_for_another_version,
  unsigned_version,
  shell,                       // the window shell's text ("The resource id {} is invalid.")
};

// What went wrong in an HTTP client of the updater.
enum class HttpFailure {
  builder,  // "builder error": the client cannot be made (flags, proxy)
  send,     // "error sending request": no connection, TLS failure, time-out
  redirect, // "error following redirect": more than 10 redirects
  body,     // "request or response body error": the body broke off while it was read
  decode,   // "error decoding response body": the body is not what was expected
};

[[nodiscard]] std::string_view to_string(HttpFailure failure);

struct UpdateError {
  UpdateErrorKind kind;
  std::string message;

  [[nodiscard]] static UpdateError no_endpoints();
  [[nodiscard]] static UpdateError io(std::error_code code);
  [[nodiscard]] static UpdateError io(std::string os_message);
  [[nodiscard]] static UpdateError json(std::string reader_message);
  [[nodiscard]] static UpdateError no_valid_release();
  [[nodiscard]] static UpdateError url(std::string parser_message);
  // The failure's text, then " for url (" + address + ")" when it concerns an address.
  [[nodiscard]] static UpdateError http_client(HttpFailure failure, std::optional<std::string_view> address = {});
  [[nodiscard]] static UpdateError platform_not_found(std::string_view target);
  // The targets written as ["a", "b"].
  [[nodiscard]] static UpdateError no_fallback_platform(std::span<const std::string> targets);
  // "`Download request failed with status: 404 Not Found`": the number, a blank and the reason
  // phrase, or "<unknown status code>" for a number without one.
  [[nodiscard]] static UpdateError download_refused(int status);
  [[nodiscard]] static UpdateError signature_verification(std::string verifier_message);
  [[nodiscard]] static UpdateError base64(std::string decoder_message);
  [[nodiscard]] static UpdateError signature_not_decodable(std::string_view base64_text);
  [[nodiscard]] static UpdateError temporary_directory_elsewhere();
  [[nodiscard]] static UpdateError no_program_in_archive();
  [[nodiscard]] static UpdateError no_temporary_directory();
  [[nodiscard]] static UpdateError package_manager_failed();
  [[nodiscard]] static UpdateError not_a_package();
  [[nodiscard]] static UpdateError invalid_header_value();
  [[nodiscard]] static UpdateError invalid_header_name();
  [[nodiscard]] static UpdateError date_not_written();
  [[nodiscard]] static UpdateError insecure_endpoint();
  [[nodiscard]] static UpdateError signed_for_another_version(std::string_view signed_text, std::string_view offered);
  [[nodiscard]] static UpdateError unsigned_version();
  [[nodiscard]] static UpdateError shell(Error error);

  // The plain error, for roads that carry only the text (plug-in initialisation).
  [[nodiscard]] Error to_error() const { return Error{message}; }

  friend bool operator==(const UpdateError&, const UpdateError&) = default;
};

template <typename T>
using UpdateResult = std::expected<T, UpdateError>;

// The reason phrase of an HTTP status code ("Not Found"), or nothing for a code without one.
[[nodiscard]] std::optional<std::string_view> status_reason(int status);

}  // namespace quillora::plugins::updater
