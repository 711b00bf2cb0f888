/*
 * Builds the errors that the updater reports, each a kind paired with finished message text. The
 * factories either use a fixed sentence, pass on a message from a lower layer unchanged, or format
 * one around the caller's values. Two lookups supply wording for them: one names the stage at
 * which an HTTP request failed, the other gives the reason phrase of a status code. Nothing here
 * is logged or thrown; the caller wraps the returned value in its own result. Text passed as a
 * view is copied into the message, so it need only live until the factory returns.
 */
#include "plugins/updater/update_error.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <fmt/format.h>

namespace quillora::plugins::updater {
namespace {

// The common end of the factories: the message is taken by value and moved, so a caller that gives
// up its string avoids a copy.
UpdateError make(UpdateErrorKind kind, std::string message) { return UpdateError{kind, std::move(message)}; }

// The reason phrases of the registered status codes (RFC 9110, section 15, and the IANA HTTP
// Status Code Registry).
constexpr std::pair<int, std::string_view> reasons[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Early Hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Content Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Content"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

}  // namespace

// The views point to string literals and stay valid for the whole run of the program.
std::string_view to_string(HttpFailure failure) {
  switch (failure) {
    case HttpFailure::builder: return "builder error";
    case HttpFailure::send: return "error sending request";
    case HttpFailure::redirect: return "error following redirect";
    case HttpFailure::body: return "request or response body error";
    case HttpFailure::decode: return "error decoding response body";
  }
  // Reached only by a value outside the enumerators. Having no default case lets a compiler warn
  // when a new enumerator is not handled above.
  return "error";
}

// Searches the table from the start by its first column. A number that is not listed, such as 306
// or 418, gives nothing, and so does one outside the range of HTTP codes. The view returned points
// to a literal.
std::optional<std::string_view> status_reason(int status) {
  const auto found = std::ranges::find(reasons, status, &std::pair<int, std::string_view>::first);
  if (found == std::end(reasons)) return std::nullopt;
  return found->second;
}

UpdateError UpdateError::no_endpoints() {
  return make(UpdateErrorKind::no_endpoints, "Updater does not have any endpoints set.");
}

// Takes the system's wording for the code and hands it to the overload below; the number itself is
// not kept.
UpdateError UpdateError::io(std::error_code code) { return io(code.message()); }

UpdateError UpdateError::io(std::string os_message) { return make(UpdateErrorKind::io, std::move(os_message)); }

// The reader's message becomes the whole text, with no prefix, so only the kind tells that the
// failure came from JSON.
UpdateError UpdateError::json(std::string reader_message) {
  return make(UpdateErrorKind::json, std::move(reader_message));
}

UpdateError UpdateError::no_valid_release() {
  return make(UpdateErrorKind::no_valid_release, "Could not fetch a valid release JSON from the remote");
}

// As with the JSON kind, the parser's text stands alone and does not gain the address that failed.
UpdateError UpdateError::url(std::string parser_message) {
  return make(UpdateErrorKind::url, std::move(parser_message));
}

// Without an address the text is just the failure's phrase, for example "builder error". An
// address that is present but empty still counts as one and gives "builder error for url ()".
UpdateError UpdateError::http_client(HttpFailure failure, std::optional<std::string_view> address) {
  if (!address) return make(UpdateErrorKind::http_client, std::string(to_string(failure)));
  return make(UpdateErrorKind::http_client, fmt::format("{} for url ({})", to_string(failure), *address));
}

UpdateError UpdateError::platform_not_found(std::string_view target) {
  return make(UpdateErrorKind::platform_not_found,
              fmt::format("the platform `{}` was not found in the response `platforms` object", target));
}

// Lists the targets in the order given, so the text shows the order of the caller's span.
UpdateError UpdateError::no_fallback_platform(std::span<const std::string> targets) {
  std::string list = "[";
  // The separator goes before each item but the first: "linux-x86_64-deb" and "linux-x86_64" give
  // ["linux-x86_64-deb", "linux-x86_64"], and an empty span gives []. The names are not escaped.
  for (std::size_t i = 0; i < targets.size(); ++i) list += fmt::format("{}\"{}\"", i ? ", " : "", targets[i]);
  list += "]";
  return make(UpdateErrorKind::no_fallback_platform,
              fmt::format("None of the fallback platforms `{}` were found in the response `platforms` object", list));
}

UpdateError UpdateError::download_refused(int status) {
  const auto reason = status_reason(status);
  // The number is written in both cases, so a code without a phrase, such as 418, can still be
  // recognised in the message.
  const auto status_text = reason ? fmt::format("{} {}", status, *reason) : fmt::format("{} <unknown status code>", status);
  return make(UpdateErrorKind::download_refused, fmt::format("`Download request failed with status: {}`", status_text));
}

// Also used when the key or signature text cannot be read as minisign, so this kind does not prove
// that a well-formed signature was checked and failed.
UpdateError UpdateError::signature_verification(std::string verifier_message) {
  return make(UpdateErrorKind::signature_verification, std::move(verifier_message));
}

// Carries the decoder's message alone; the text that failed to decode is not part of it.
UpdateError UpdateError::base64(std::string decoder_message) {
  return make(UpdateErrorKind::base64, std::move(decoder_message));
}

// The whole input is quoted, so the message grows with it.
UpdateError UpdateError::signature_not_decodable(std::string_view base64_text) {
  return make(UpdateErrorKind::signature_not_decodable,
              fmt::format("The signature {} could not be decoded, please check if it is a valid base64 string. The "
                          "signature must be the contents of the `.sig` file generated by the Velto bundler, as a "
                          "string.",
                          base64_text));
}

UpdateError UpdateError::temporary_directory_elsewhere() {
  return make(UpdateErrorKind::temporary_directory_elsewhere, "temp directory is not on the same mount point as the app");
}

UpdateError UpdateError::no_program_in_archive() {
  return make(UpdateErrorKind::no_program_in_archive, "binary for the current target not found in the archive");
}

UpdateError UpdateError::no_temporary_directory() {
  return make(UpdateErrorKind::no_temporary_directory, "failed to create temporary directory");
}

UpdateError UpdateError::package_manager_failed() {
  return make(UpdateErrorKind::package_manager_failed, "Failed to install package");
}

UpdateError UpdateError::not_a_package() {
  return make(UpdateErrorKind::not_a_package, "invalid updater binary format");
}

UpdateError UpdateError::invalid_header_value() {
  return make(UpdateErrorKind::invalid_header_value, "failed to parse header value");
}

UpdateError UpdateError::invalid_header_name() {
  return make(UpdateErrorKind::invalid_header_name, "invalid HTTP header name");
}

UpdateError UpdateError::date_not_written() { return make(UpdateErrorKind::date_not_written, "Failed to format date"); }

UpdateError UpdateError::insecure_endpoint() {
  return make(UpdateErrorKind::insecure_endpoint,
              "The configured updater endpoint must use a secure protocol like `https`.");
}

// Both parameters have the same type, so swapping them would compile and turn the message round:
// the signed version comes first, the announced one second.
UpdateError UpdateError::signed_for_another_version(std::string_view signed_text, std::string_view offered) {
  return make(UpdateErrorKind::signed_for_another_version,
              fmt::format("The update was signed for version {} but the update endpoint announced version {}. The "
                          "endpoint response may have been tampered with to force installing a different release.",
                          signed_text, offered));
}

UpdateError UpdateError::unsigned_version() {
  return make(UpdateErrorKind::unsigned_version,
              "The update signature does not specify the version it was signed for, which `requireSignedVersion` "
              "requires. Re-sign and re-publish this release, or disable `requireSignedVersion`.");
}

// Keeps only the message of the shell's error, so the page reads the shell's own wording under
// this kind.
UpdateError UpdateError::shell(Error error) { return make(UpdateErrorKind::shell, std::move(error.message)); }

}  // namespace quillora::plugins::updater
