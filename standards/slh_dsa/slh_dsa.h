// SLH-DSA-SHA2-128s signature verification (FIPS 205, the "s" parameter set of security category 1
// with the SHA2 hash functions). Only verification: this program checks signatures, it never makes
// them.
//
//   const bool valid = slh_dsa::verify(message, signature, as_bytes("minisign"), public_key);
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace slh_dsa {

inline constexpr std::size_t public_key_size = 32;  // PK.seed || PK.root
inline constexpr std::size_t signature_size = 7856;  // R || SIG_FORS || SIG_HT
inline constexpr std::size_t max_context_size = 255;

using Bytes = std::span<const std::uint8_t>;

// FIPS 205 Algorithm 24, slh_verify: the pure interface. Verifies `signature` over
// toByte(0, 1) || toByte(|context|, 1) || context || message. False for a context longer than 255
// bytes and for a public key or signature of the wrong size.
[[nodiscard]] bool verify(Bytes message, Bytes signature, Bytes context, Bytes public_key);

// FIPS 205 Algorithm 20, slh_verify_internal: verifies `signature` over `message` exactly as given.
[[nodiscard]] bool verify_internal(Bytes message, Bytes signature, Bytes public_key);

// As verify_internal, over the concatenation of `message_parts`, which is never copied into one
// buffer.
[[nodiscard]] bool verify_internal(std::span<const Bytes> message_parts, Bytes signature, Bytes public_key);

}  // namespace slh_dsa
