/*
 * Decides whether a downloaded package may count as the offered update. The public key and then
 * the signature are decoded from Base64 to text and from text to minisign values, the package is
 * verified with them, and last the signature's trusted comment is searched for the version it was
 * signed for. The first step that fails ends the run with its own UpdateError. No state is kept
 * between calls.
 */
#include "plugins/updater/signature.h"

#include <string>
#include <vector>

#include "standards/base/utf8.h"
#include "standards/base64/base64.h"
#include "standards/minisign/minisign.h"
#include "standards/semver/semver.h"

namespace quillora::plugins::updater {
namespace {

// A setting or manifest text: the Base64 form of a minisign file, which must be UTF-8 text.
UpdateResult<std::string> decode_minisign_text(std::string_view base64_text) {
  // Text that is not Base64 and decoded bytes that are not UTF-8 give different error kinds; the
  // second quotes the whole Base64 input.
  auto bytes = base64::decode(base64_text);
  if (!bytes) return std::unexpected(UpdateError::base64(std::move(bytes).error().message));
  std::string text(bytes->begin(), bytes->end());
  if (!utf8::is_valid(text)) return std::unexpected(UpdateError::signature_not_decodable(base64_text));
  return text;
}

// A failure of the minisign reader or verifier, with its own text.
std::unexpected<UpdateError> verification_failure(Error error) {
  return std::unexpected(UpdateError::signature_verification(std::move(error.message)));
}

// Drops every leading lower-case v: "vv1.2.0" gives "1.2.0", and a text of v's alone gives an
// empty view. The result points into `text`.
std::string_view without_leading_v(std::string_view text) {
  const auto start = text.find_first_not_of('v');
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

bool same_version(std::string_view signed_text, std::string_view offered_version) {
  const auto signed_version = semver::parse(without_leading_v(signed_text));
  const auto offered = semver::parse(without_leading_v(offered_version));
  // Signed "v1.2.0" matches offered "1.2.0", since both parse. If either does not, the untrimmed
  // texts are compared, so "vnightly" and "nightly" differ.
  if (signed_version && offered) return *signed_version == *offered;
  return signed_text == offered_version;
}

}  // namespace

UpdateResult<void> check_signed_version(std::string_view trusted_comment, std::string_view offered_version,
                                  RequireSignedVersion require_signed_version) {
  constexpr std::string_view version_field = "version:";
  for (std::string_view rest = trusted_comment;;) {
    const auto tab = rest.find('\t');
    const auto field = rest.substr(0, tab);
    // The first version field decides alone. A mismatch fails even when a signed version is not
    // required, and later version fields are not looked at.
    if (field.starts_with(version_field)) {
      const auto signed_text = field.substr(version_field.size());
      if (same_version(signed_text, offered_version)) return {};
      return std::unexpected(UpdateError::signed_for_another_version(signed_text, offered_version));
    }
    // The last field has no tab after it. Without this exit, npos + 1 would wrap to 0, nothing
    // would be removed and the loop would not end.
    if (tab == std::string_view::npos) break;
    rest.remove_prefix(tab + 1);
  }
  if (require_signed_version == RequireSignedVersion::yes) return std::unexpected(UpdateError::unsigned_version());
  return {};
}

UpdateResult<void> verify_update_signature(std::span<const std::uint8_t> package, std::string_view public_key_base64,
                                           std::string_view signature_base64, std::string_view offered_version,
                                           RequireSignedVersion require_signed_version) {
  const auto key_text = decode_minisign_text(public_key_base64);
  if (!key_text) return std::unexpected(key_text.error());
  const auto key = minisign::decode_public_key(*key_text);
  if (!key) return verification_failure(key.error());

  const auto signature_text = decode_minisign_text(signature_base64);
  if (!signature_text) return std::unexpected(signature_text.error());
  const auto signature = minisign::decode_signature(*signature_text);
  if (!signature) return verification_failure(signature.error());

  // The comment is read only after verification succeeds, because the version rule expects an
  // authenticated comment.
  if (auto verified = minisign::verify(*key, *signature, package); !verified) return verification_failure(verified.error());
  return check_signed_version(signature->trusted_comment, offered_version, require_signed_version);
}

}  // namespace quillora::plugins::updater
