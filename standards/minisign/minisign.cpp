/*
 * Turns the text of a key file or a signature file into a typed record and checks a signature over
 * data against a key. Both decoders walk the text with one line cursor, take the Base64 record
 * from it and check its length before cutting fields at fixed offsets. Verification relies on
 * those checked lengths, compares algorithm family and key identifier first, and then follows one
 * of two paths: a single SLH-DSA check, or an Ed25519 check followed by a second one over the
 * trusted comment. Failures come back as one of five fixed texts.
 */
#include "standards/minisign/minisign.h"

#include <algorithm>

#include <sodium.h>

#include "standards/base64/base64.h"
#include "standards/slh_dsa/slh_dsa.h"

namespace minisign {
namespace {

constexpr std::string_view invalid_encoding = "Invalid encoding in minisign data";
constexpr std::string_view unsupported_algorithm = "This signature algorithm is not supported by this implementation";
constexpr std::string_view unexpected_algorithm = "Unexpected signature algorithm";
constexpr std::string_view different_key = "The signature was created with a different key than the one provided";
constexpr std::string_view verification_failed = "The signature verification failed";

constexpr std::string_view trusted_comment_prefix = "trusted comment: ";
constexpr std::string_view slh_dsa_context = "minisign";

// Algorithm name, key identifier, then the payload: 42 bytes for a key, and 2 + 8 + 64 = 74 for an
// Ed25519 signature.
constexpr std::size_t key_record_size = 2 + 8 + 32;
constexpr std::size_t ed25519_record_size = 2 + 8 + crypto_sign_BYTES;
constexpr std::size_t slh_dsa_record_size = 2 + 8 + slh_dsa::signature_size;

// The unexpected value converts to a Result of any type, so decoders and verify share this helper.
std::unexpected<quillora::Error> failure(std::string_view text) { return std::unexpected(quillora::Error{std::string(text)}); }

// The lines of a file, each without its line feed and without a carriage return before it.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}

  // Text that ends in a line feed yields one more, empty line: "a\r\nb\n" gives "a", "b", "" and
  // then nothing. Empty text gives one empty line.
  std::optional<std::string_view> next() {
    if (!rest_) return std::nullopt;
    std::string_view line = *rest_;
    if (const auto end = line.find('\n'); end != std::string_view::npos) {
      rest_ = line.substr(end + 1);
      line = line.substr(0, end);
    } else {
      rest_.reset();
    }
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
  }

 private:
  // An empty view still stands for a line to hand out; nullopt means that the last one has been
  // taken.
  std::optional<std::string_view> rest_;
};

// The record that the first two lines of a key or signature file hold: an untrusted comment, not
// read, then the record's Base64 text. Nothing when the second line is missing or not Base64.
std::optional<std::vector<std::uint8_t>> read_record(Lines& lines) {
  lines.next();
  const auto record_line = lines.next();
  if (!record_line) return std::nullopt;
  auto record = base64::decode(*record_line);
  if (!record) return std::nullopt;
  return std::move(*record);
}

// Reads two bytes unchecked, so callers check the record's size first. Case matters: "Ed" and "ED"
// are different algorithms.
std::optional<Algorithm> signature_algorithm(std::span<const std::uint8_t> record) {
  if (record[0] == 'E' && record[1] == 'd') return Algorithm::ed25519;
  if (record[0] == 'E' && record[1] == 'D') return Algorithm::ed25519_prehashed;
  if (record[0] == 'S' && record[1] == 'L') return Algorithm::slh_dsa;
  return std::nullopt;
}

// sodium_init selects libsodium's fastest implementations for this processor (BLAKE2b with AVX2,
// for instance); before it runs, the portable ones are used. Its only failure is a missing random
// source, which verification does not need.
void initialise_sodium() {
  // A function-local static runs sodium_init on the first call only, and concurrent first callers
  // wait for it to finish.
  [[maybe_unused]] static const int initialised = sodium_init();
}

// Any algorithm added to the enum counts as Ed25519 here until this test is changed.
bool is_ed25519(Algorithm algorithm) { return algorithm != Algorithm::slh_dsa; }

// libsodium gets the signature as a bare pointer and reads crypto_sign_BYTES from it, so the span
// must hold that many; decode_signature ensures this.
bool ed25519_verify(std::span<const std::uint8_t> signature, std::span<const std::uint8_t> message,
                    const std::array<std::uint8_t, 32>& key) {
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), key.data()) == 0;
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Copies the first `size` bytes without a bounds check; the caller guarantees that they exist.
template <std::size_t size>
std::array<std::uint8_t, size> take(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, size> out;
  std::copy_n(bytes.begin(), size, out.begin());
  return out;
}

}  // namespace

quillora::Result<PublicKey> decode_public_key(std::string_view file_text) {
  Lines lines(file_text);
  const auto record = read_record(lines);
  if (!record || record->size() != key_record_size) return failure(invalid_encoding);

  const auto algorithm = signature_algorithm(*record);
  if (!algorithm) return failure(unsupported_algorithm);
  // Bytes 2 to 9 are the identifier and 10 to 41 the key, which the size check above has made
  // certain.
  return PublicKey{*algorithm, take<8>(std::span(*record).subspan(2)), take<32>(std::span(*record).subspan(10))};
}

quillora::Result<Signature> decode_signature(std::string_view file_text) {
  Lines lines(file_text);
  const auto record = read_record(lines);
  // Two bytes are enough to name the algorithm, and the full length depends on it. An unknown
  // algorithm is thus reported as unsupported whatever the record's length.
  if (!record || record->size() < 2) return failure(invalid_encoding);

  const auto algorithm = signature_algorithm(*record);
  if (!algorithm) return failure(unsupported_algorithm);
  if (record->size() != (is_ed25519(*algorithm) ? ed25519_record_size : slh_dsa_record_size)) {
    return failure(invalid_encoding);
  }

  // read_record advanced the same cursor past two lines, so this is the third.
  const auto comment_line = lines.next();
  if (!comment_line || !comment_line->starts_with(trusted_comment_prefix)) return failure(invalid_encoding);

  Signature signature{*algorithm, take<8>(std::span(*record).subspan(2)),
                      std::vector(record->begin() + 10, record->end()),
                      std::string(comment_line->substr(trusted_comment_prefix.size())), std::nullopt};
  if (is_ed25519(*algorithm)) {
    const auto global_line = lines.next();
    if (!global_line) return failure(invalid_encoding);
    const auto global = base64::decode(*global_line);
    if (!global || global->size() != crypto_sign_BYTES) return failure(invalid_encoding);
    signature.global_signature = take<crypto_sign_BYTES>(*global);
  }
  return signature;
}

quillora::Result<void> verify(const PublicKey& key, const Signature& signature, std::span<const std::uint8_t> data) {
  // Only the family must agree: an "Ed" key also verifies an "ED" signature, and the signature's
  // own algorithm selects the path below.
  if (is_ed25519(key.algorithm) != is_ed25519(signature.algorithm)) return failure(unexpected_algorithm);
  initialise_sodium();
  // Compared before any signature check, so that a mismatched key gets its own error instead of a
  // general verification failure.
  if (key.key_id != signature.key_id) return failure(different_key);

  if (signature.algorithm == Algorithm::slh_dsa) {
    // The message: SHA-256(data) || trusted comment.
    std::vector<std::uint8_t> message(crypto_hash_sha256_BYTES + signature.trusted_comment.size());
    crypto_hash_sha256(message.data(), data.data(), data.size());
    std::ranges::copy(signature.trusted_comment, message.begin() + crypto_hash_sha256_BYTES);
    if (!slh_dsa::verify(message, signature.signature, as_bytes(slh_dsa_context), key.key)) {
      return failure(verification_failed);
    }
    // The trusted comment was part of the signed message, so no global signature is needed on this
    // path.
    return {};
  }

  if (signature.algorithm == Algorithm::ed25519_prehashed) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest;
    // The null key of length 0 selects plain, unkeyed BLAKE2b, here with its longest digest of 64
    // bytes.
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    if (!ed25519_verify(signature.signature, digest, key.key)) return failure(verification_failed);
  } else if (!ed25519_verify(signature.signature, data, key.key)) {
    return failure(verification_failed);
  }

  // The global signature covers the signature bytes followed by the trusted comment.
  std::vector<std::uint8_t> global_message(signature.signature);
  global_message.insert(global_message.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  // The presence test comes first because a Signature filled in by hand may lack the global
  // signature; it then fails here without being dereferenced.
  if (!signature.global_signature || !ed25519_verify(*signature.global_signature, global_message, key.key)) {
    return failure(verification_failed);
  }
  return {};
}

}  // namespace minisign
