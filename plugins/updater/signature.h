// Verification of a downloaded update package: the configured public key and the signature that
// the update manifest gives, both as the Base64 text of a minisign file, then the version that the
// signature's trusted comment names against the version that the endpoint offered.
//
//   if (auto verified = verify_update_signature(bytes, update.pubkey, update.signature, update.version,
//                                               update.require_signed_version);
//       !verified) return std::unexpected(verified.error());
//
// Every failure is an `UpdateError`: a Base64, verification, decoding or signed-version failure.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "plugins/updater/update_error.h"

namespace quillora::plugins::updater {

// Whether a signature must name the version it was signed for (the "requireSignedVersion" setting).
enum class RequireSignedVersion { no, yes };

// Verifies `package` (read once, in place) against the Base64 texts of the minisign public-key file
// and signature file, then checks the signed version (`check_signed_version`).
[[nodiscard]] UpdateResult<void> verify_update_signature(std::span<const std::uint8_t> package,
                                                         std::string_view public_key_base64,
                                                         std::string_view signature_base64,
                                                         std::string_view offered_version,
                                                         RequireSignedVersion require_signed_version);

// The signed-version rule on an authenticated trusted comment: the first tab-separated field that
// begins with "version:" names the signed version, which must equal `offered_version` (as semantic
// versions, leading "v"s ignored, when both parse; as texts otherwise). Without such a field the
// comment passes unless `require_signed_version` is yes.
[[nodiscard]] UpdateResult<void> check_signed_version(std::string_view trusted_comment,
                                                      std::string_view offered_version,
                                                      RequireSignedVersion require_signed_version);

}  // namespace quillora::plugins::updater
