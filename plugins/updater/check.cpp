/*
 * Finds out whether a newer package is on offer and gathers what its download will need. The
 * arguments are checked first, then the endpoints are asked one after another until one serves a
 * readable manifest, answers that there is no update, or fails in a way that ends the check.
 * Failures that merely move on to the next endpoint are remembered and reported if none serves a
 * manifest. The manifest's version is compared before a package is looked up, and the result
 * carries the request's headers, time-out and proxy along with the settings.
 */
#include "plugins/updater/check.h"

#include <utility>
#include <variant>
#include <vector>

#include <fmt/ranges.h>

#include <fmt/format.h>

#include "plugins/updater/manifest.h"
#include "standards/base/diagnostics.h"

namespace quillora::plugins::updater {
namespace {

using shell::PackageKind;

// Joined as "linux-x86_64" for the manifest lookup; on its own, this is also the "{{target}}" text
// when the caller names no target.
constexpr std::string_view os_text = "linux";
constexpr std::string_view arch_text = "x86_64";

// The current version for an address: bytes below 0x20, 0x7F, "+" and every byte of a non-ASCII
// character as "%" and two capital hexadecimal digits.
std::string encode_version(std::string_view text) {
  // "1.2.0+5" becomes "1.2.0%2B5": a bare "+" in a query is often decoded as a space.
  std::string encoded;
  for (const char c : text) {
    // Without the cast, a byte such as 0xC3 could be a negative char and would not format as "C3".
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '+') encoded += fmt::format("%{:02X}", byte);
    else encoded += c;
  }
  return encoded;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a value that contains its own placeholder is
  // not expanded again and the loop ends.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Steps 3 to 6 of the check: the arguments turned into the request's own values.
struct Request {
  HeaderList headers;  // checked, a later pair replacing an earlier one of the same name
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<url::URL> proxy;
  std::optional<std::string> target;
};

// Fails on the first bad argument, headers before proxy, and touches no network.
UpdateResult<Request> make_request(const CheckArguments& arguments) {
  Request request;
  for (const auto& [name, value] : arguments.headers.value_or(HeaderList{})) {
    if (!is_header_name(name)) return std::unexpected(UpdateError::invalid_header_name());
    if (!is_header_value(value)) return std::unexpected(UpdateError::invalid_header_value());
    auto& headers = request.headers;
    // Names match without regard to case: "X-A: 1" followed by "x-a: 2" leaves one pair, "X-A: 2",
    // in the first one's place and spelling.
    const auto same = std::ranges::find_if(headers, [&](const auto& pair) { return same_header_name(pair.first, name); });
    if (same == headers.end()) headers.emplace_back(name, value);
    else same->second = value;
  }
  request.timeout = arguments.timeout;
  if (arguments.proxy) {
    auto proxy = url::parse(*arguments.proxy);
    if (!proxy) return std::unexpected(UpdateError::url(std::move(proxy).error().message));
    request.proxy = std::move(*proxy);
  }
  request.target = arguments.target;
  return request;
}

// A manifest that an endpoint served, with the JSON value it was read from.
struct Served {
  UpdateManifest manifest;
  // Ends up as the update's raw_json, which the page receives as "rawJson".
  nlohmann::json value;
};

// What asking one endpoint gave: the check goes on to the next endpoint, ends with a result, or
// ends with a failure.
struct NextEndpoint {
  std::optional<UpdateError> error;  // replaces the kept error when set
};
// The endpoint answered 204: the check ends without an update and asks no further endpoint.
struct NoUpdate {};
using EndpointOutcome = std::variant<NextEndpoint, NoUpdate, Served>;

// An error returned here ends the whole check; a failure that should let the next endpoint have
// its turn is wrapped in NextEndpoint instead.
UpdateResult<EndpointOutcome> ask_endpoint(const url::URL& address, const HttpClient& client,
                                           const HeaderList& headers) {
  diagnostics::debug("updater: checking {}", address.href());
  std::string body;
  bool too_large = false;
  // Filled by the client even when the body breaks off later, which tells a failed request from a
  // failed body.
  std::optional<ResponseHead> head;
  auto response = client.get(
      address, headers,
      [&](const ResponseHead& response_head, std::span<const std::uint8_t> chunk) {
        // Stopping from the sink counts as success for the client, so the status has to be looked
        // at again after the call.
        if (response_head.status < 200 || response_head.status > 299) return Next::stop;
        // The body never grows past the limit, so this subtraction cannot wrap, as a sum of the
        // two sizes might. A body of exactly the limit is accepted.
        if (chunk.size() > max_manifest_size - body.size()) {
          too_large = true;
          return Next::stop;
        }
        body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        return Next::more;
      },
      &head);
  // The client sets the head whenever it succeeds, so without one the response surely holds an
  // error.
  if (!head) {
    diagnostics::debug("updater: {}", response.error().message);
    return NextEndpoint{std::move(response).error()};
  }
  // A refused status leaves the kept error as it was, even when its body broke off.
  if (head->status < 200 || head->status > 299) {
    diagnostics::debug("updater: {} answered with status {}", address.href(), head->status);
    return NextEndpoint{};
  }
  // Comes before the body is judged, as a 204 has none to parse.
  if (head->status == 204) return NoUpdate{};
  // A body that broke off, is too large or is not JSON ends the check.
  if (!response || too_large) return std::unexpected(UpdateError::http_client(HttpFailure::decode));
  auto parsed = parse_manifest_body(body);
  // A body that is not JSON ends the check, whereas JSON that does not read as a manifest, below,
  // passes to the next endpoint.
  if (!parsed) return std::unexpected(std::move(parsed).error());
  auto manifest = read_manifest(*parsed);
  if (!manifest) {
    diagnostics::debug("updater: the manifest of {} does not read: {}", address.href(), manifest.error().message);
    return NextEndpoint{std::move(manifest).error()};
  }
  // The JSON value is moved out last, after the manifest has been read from it.
  return Served{std::move(*manifest), std::move(parsed->value)};
}

// With downgrades allowed, 1.0.0 is an update for a program at 2.0.0; otherwise the offered
// version must rank strictly higher.
bool offers_update(const semver::Version& offered, const semver::Version& current, bool allow_downgrades) {
  if (allow_downgrades) return offered != current;
  return semver::compare_with_build(offered, current) > 0;
}

// Step 13: the target and its package.
UpdateResult<std::pair<std::string, ManifestPlatformEntry>> choose_target(const UpdateManifest& manifest,
                                                                          const std::optional<std::string>& override_target,
                                                                          std::optional<PackageKind> kind) {
  // A target named by the caller has no fallback: if the manifest lacks it, the check fails.
  if (override_target) {
    auto entry = manifest.find_platform(*override_target);
    if (!entry) return std::unexpected(UpdateError::platform_not_found(*override_target));
    return std::pair{*override_target, std::move(*entry)};
  }
  std::vector<std::string> candidates;
  // For a deb package the candidates are "linux-x86_64-deb", then "linux-x86_64". With no suffix
  // just the second is tried.
  if (const auto suffix = target_suffix(kind)) candidates.push_back(fmt::format("{}-{}-{}", os_text, arch_text, *suffix));
  candidates.push_back(fmt::format("{}-{}", os_text, arch_text));
  for (const auto& candidate : candidates)
    if (auto entry = manifest.find_platform(candidate)) return std::pair{candidate, std::move(*entry)};
  diagnostics::debug("updater: no package for the targets {}", fmt::join(candidates, ", "));
  return std::unexpected(UpdateError::no_fallback_platform(candidates));
}

}  // namespace

// Pacman shares "unknown" with the missing kind, so this text cannot tell the two apart.
std::string_view bundle_type_text(std::optional<PackageKind> kind) {
  if (!kind) return "unknown";
  switch (*kind) {
    case PackageKind::deb: return "deb";
    case PackageKind::rpm: return "rpm";
    case PackageKind::appimage: return "appimage";
    case PackageKind::pacman: return "unknown";
    case PackageKind::msi: return "msi";
    case PackageKind::nsis: return "nsis";
  }
  return "unknown";
}

// Pacman is left out because its text would make the candidate "linux-x86_64-unknown".
std::optional<std::string_view> target_suffix(std::optional<PackageKind> kind) {
  if (!kind || *kind == PackageKind::pacman) return std::nullopt;
  return bundle_type_text(kind);
}

std::string substitute_endpoint(const url::URL& endpoint, const semver::Version& current_version,
                                std::string_view target, std::optional<PackageKind> kind) {
  std::string address = endpoint.href();
  const auto version = encode_version(current_version.to_string());
  const std::pair<std::string_view, std::string_view> values[] = {
      {"current_version", version}, {"target", target}, {"arch", arch_text}, {"bundle_type", bundle_type_text(kind)}};
  // The URL parser writes braces in a path as "%7B" and "%7D" and leaves them as they are in a
  // query: the encoded forms first, then the plain ones.
  for (const auto& [placeholder, value] : values) replace_all(address, fmt::format("%7B%7B{}%7D%7D", placeholder), value);
  // In a format string a doubled brace stands for one, so this builds "{{arch}}" from "arch".
  for (const auto& [placeholder, value] : values) replace_all(address, fmt::format("{{{{{}}}}}", placeholder), value);
  return address;
}

// The order of the steps decides which error is reported: bad arguments come before missing
// endpoints, and those before an unknown program path.
UpdateResult<std::optional<PendingUpdate>> check_for_update(const UpdaterSettings& settings,
                                                            const CheckArguments& arguments,
                                                            const CheckEnvironment& environment) {
  auto request = make_request(arguments);
  if (!request) return std::unexpected(std::move(request).error());

  if (settings.endpoints.empty()) return std::unexpected(UpdateError::no_endpoints());
  std::string executable_path;
  // A program started from an AppImage runs inside a temporary mount, so the image file's own path
  // is preferred. A failed executable_path matters just when there is no image.
  if (environment.appimage) executable_path = *environment.appimage;
  else if (environment.executable_path) executable_path = *environment.executable_path;
  else return std::unexpected(UpdateError::io(environment.executable_path.error().message));

  // The default "Accept" goes into this copy alone. The update keeps the headers without it, which
  // leaves the download free to add its own default.
  HeaderList check_headers = request->headers;
  if (!find_header(check_headers, "Accept")) check_headers.emplace_back("Accept", "application/json");
  // A view into the request, whose target must therefore stay unmoved while the loop runs.
  const std::string_view target_text = request->target ? std::string_view(*request->target) : os_text;

  const ClientOptions client_options{settings.dangerous_accept_invalid_certs,
                                     settings.dangerous_accept_invalid_hostnames, request->timeout, request->proxy};
  std::optional<Served> served;
  // The latest error of a skipped endpoint. If the first endpoint cannot be reached and the second
  // answers 404, the connection error is what gets reported; if both answer 404, it stays empty.
  std::optional<UpdateError> kept;
  for (const auto& endpoint : settings.endpoints) {
    auto address = url::parse(
        substitute_endpoint(endpoint, environment.current_version, target_text, environment.package_kind));
    // An endpoint that no longer parses once its placeholders are filled ends the check, even if
    // others follow.
    if (!address) return std::unexpected(UpdateError::url(std::move(address).error().message));
    auto client = HttpClient::make(client_options);
    if (!client) return std::unexpected(std::move(client).error());
    // A client for another scheme cannot be built: that ends the check like a refused client.
    if (!HttpClient::speaks(*address))
      return std::unexpected(UpdateError::http_client(HttpFailure::builder, address->href()));
    auto outcome = ask_endpoint(*address, *client, check_headers);
    if (!outcome) return std::unexpected(std::move(outcome).error());
    if (std::holds_alternative<NoUpdate>(*outcome)) return std::nullopt;
    if (auto* next = std::get_if<NextEndpoint>(&*outcome)) {
      if (next->error) kept = std::move(next->error);
      continue;
    }
    served = std::move(std::get<Served>(*outcome));
    // The first readable manifest decides: later endpoints are not asked even when it offers
    // nothing newer.
    break;
  }
  if (!served) return std::unexpected(kept ? std::move(*kept) : UpdateError::no_valid_release());

  const auto& manifest = served->manifest;
  // Tested before the package is chosen, so a manifest without a package for this target is no
  // error while the program is up to date.
  if (!offers_update(manifest.version, environment.current_version, settings.allow_downgrades)) {
    diagnostics::debug("updater: {} offers no update over {}", manifest.version.to_string(),
                       environment.current_version.to_string());
    return std::nullopt;
  }
  auto chosen = choose_target(manifest, request->target, environment.package_kind);
  if (!chosen) return std::unexpected(std::move(chosen).error());

  PendingUpdate update;
  update.current_version = environment.current_version.to_string();
  update.version = manifest.version.to_string();
  update.date = manifest.pub_date;
  update.body = manifest.notes;
  // Takes the JSON value and leaves the manifest beside it intact, which `manifest` still refers
  // to.
  update.raw_json = std::move(served->value);
  update.target = std::move(chosen->first);
  update.download_url = std::move(chosen->second.url);
  update.signature = std::move(chosen->second.signature);
  update.headers = std::move(request->headers);
  update.timeout = request->timeout;
  update.proxy = std::move(request->proxy);
  update.pubkey = settings.pubkey;
  update.dangerous_insecure_transport_protocol = settings.dangerous_insecure_transport_protocol;
  update.dangerous_accept_invalid_certs = settings.dangerous_accept_invalid_certs;
  update.dangerous_accept_invalid_hostnames = settings.dangerous_accept_invalid_hostnames;
  update.require_signed_version =
      settings.require_signed_version ? RequireSignedVersion::yes : RequireSignedVersion::no;
  update.windows = settings.windows;
  update.executable_path = std::move(executable_path);
  return update;
}

// The ordered JSON type keeps the keys in the order of these assignments; a plain one would sort
// them.
nlohmann::ordered_json update_check_result(shell::ResourceId rid, const PendingUpdate& update) {
  nlohmann::ordered_json result;
  result["rid"] = rid;
  result["currentVersion"] = update.current_version;
  result["version"] = update.version;
  // A missing date or body is written as null, so the key is present either way.
  result["date"] = update.date ? nlohmann::ordered_json(rfc3339::format(*update.date)) : nullptr;
  result["body"] = update.body ? nlohmann::ordered_json(*update.body) : nullptr;
  result["rawJson"] = update.raw_json;
  return result;
}

}  // namespace quillora::plugins::updater
