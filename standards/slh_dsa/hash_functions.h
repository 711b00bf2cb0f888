// The hash functions of SLH-DSA for the SHA2 parameter sets of security category 1 (FIPS 205,
// section 11.2.1), on libsodium's SHA-256.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include <sodium.h>

#include "standards/slh_dsa/address.h"
#include "standards/slh_dsa/parameters.h"

namespace slh_dsa::detail {

using Node = std::array<std::uint8_t, n>;
using Digest = std::array<std::uint8_t, m>;
using Bytes = std::span<const std::uint8_t>;

// H_msg(R, PK.seed, PK.root, M) = MGF1-SHA-256(R || PK.seed || SHA-256(R || PK.seed || PK.root || M), m),
// with M given as the concatenation of `message_parts`.
[[nodiscard]] Digest hash_message(Bytes randomizer, Bytes public_seed, Bytes public_root,
                                  std::span<const Bytes> message_parts);

// F, H and T_l, each Trunc_n(SHA-256(PK.seed || toByte(0, 64 - n) || ADRSc || input)). The first
// block, PK.seed and its padding, is the same for every call with one key, so it is hashed once.
class TweakableHash {
 public:
  explicit TweakableHash(Bytes public_seed);

  [[nodiscard]] Node f(const Address& address, const Node& input) const;
  [[nodiscard]] Node h(const Address& address, const Node& left, const Node& right) const;
  [[nodiscard]] Node t(const Address& address, std::span<const Node> inputs) const;

 private:
  crypto_hash_sha256_state seeded_;
};

}  // namespace slh_dsa::detail
