/*
 * Hashes with libsodium's streaming SHA-256 for the signature check. hash_message digests the
 * message parts in order and expands the result through mgf1_sha256. TweakableHash absorbs the
 * key's block once in its constructor; f, h and t then each continue from a copy of that state
 * with the address and their input, and truncate finishes the copy.
 */
#include "standards/slh_dsa/hash_functions.h"

#include <algorithm>

namespace slh_dsa::detail {
namespace {

// MGF1 (RFC 8017, appendix B.2.1) with SHA-256: SHA-256(seed || I2OSP(counter, 4)) for counter =
// 0, 1, ..., concatenated and cut to the length asked for. m = 30 needs one block.
Digest mgf1_sha256(Bytes seed) {
  // One block suffices only while m fits in 32 bytes; a larger m would also need counter 1 and
  // onwards.
  static_assert(m <= crypto_hash_sha256_BYTES);
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  crypto_hash_sha256_update(&state, seed.data(), seed.size());
  constexpr std::uint8_t counter[4] = {0, 0, 0, 0};
  crypto_hash_sha256_update(&state, counter, sizeof counter);
  std::uint8_t block[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, block);
  Digest digest;
  std::copy_n(block, m, digest.begin());
  return digest;
}

// Finalizing uses up the state, so callers hand in their own copy, never seeded_. The first 16 of
// the 32 bytes are kept.
Node truncate(crypto_hash_sha256_state& state) {
  std::uint8_t full[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, full);
  Node node;
  std::copy_n(full, n, node.begin());
  return node;
}

}  // namespace

Digest hash_message(Bytes randomizer, Bytes public_seed, Bytes public_root, std::span<const Bytes> message_parts) {
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  crypto_hash_sha256_update(&state, randomizer.data(), randomizer.size());
  crypto_hash_sha256_update(&state, public_seed.data(), public_seed.size());
  crypto_hash_sha256_update(&state, public_root.data(), public_root.size());
  for (const auto part : message_parts) crypto_hash_sha256_update(&state, part.data(), part.size());

  // The MGF1 seed: R || PK.seed || SHA-256(...).
  std::array<std::uint8_t, 2 * n + crypto_hash_sha256_BYTES> seed;
  // Both spans must be exactly n bytes: the layout is 16 + 16 + 32 = 64, and the copies follow the
  // spans' own lengths.
  std::copy(randomizer.begin(), randomizer.end(), seed.begin());
  std::copy(public_seed.begin(), public_seed.end(), seed.begin() + n);
  crypto_hash_sha256_final(&state, seed.data() + 2 * n);
  return mgf1_sha256(seed);
}

TweakableHash::TweakableHash(Bytes public_seed) {
  // Zero-filling supplies the 48 bytes after the 16-byte seed. 64 bytes is one full SHA-256 block,
  // so its compression is not repeated per call.
  std::array<std::uint8_t, 64> first_block{};
  std::copy(public_seed.begin(), public_seed.end(), first_block.begin());
  crypto_hash_sha256_init(&seeded_);
  crypto_hash_sha256_update(&seeded_, first_block.data(), first_block.size());
}

Node TweakableHash::f(const Address& address, const Node& input) const {
  // A copy, because the updates below would otherwise leak into later hashes under the same key.
  auto state = seeded_;
  crypto_hash_sha256_update(&state, address.compressed().data(), Address::compressed_size);
  crypto_hash_sha256_update(&state, input.data(), n);
  return truncate(state);
}

Node TweakableHash::h(const Address& address, const Node& left, const Node& right) const {
  auto state = seeded_;
  crypto_hash_sha256_update(&state, address.compressed().data(), Address::compressed_size);
  crypto_hash_sha256_update(&state, left.data(), n);
  crypto_hash_sha256_update(&state, right.data(), n);
  return truncate(state);
}

Node TweakableHash::t(const Address& address, std::span<const Node> inputs) const {
  auto state = seeded_;
  crypto_hash_sha256_update(&state, address.compressed().data(), Address::compressed_size);
  // Node is a plain array of bytes, so a span of them is one contiguous run.
  static_assert(sizeof(Node) == n);
  // The pointer comes from the first element, so `inputs` must not be empty.
  crypto_hash_sha256_update(&state, inputs.data()->data(), inputs.size() * n);
  return truncate(state);
}

}  // namespace slh_dsa::detail
