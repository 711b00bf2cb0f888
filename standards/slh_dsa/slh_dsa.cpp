// FIPS 205 verification, algorithm by algorithm; the numbers in the comments are the steps of the
// algorithm named above each function.
#include "standards/slh_dsa/slh_dsa.h"

#include <algorithm>
#include <array>

#include "standards/slh_dsa/address.h"
#include "standards/slh_dsa/hash_functions.h"
#include "standards/slh_dsa/parameters.h"

namespace slh_dsa {
namespace {

using detail::Address;
using detail::AddressType;
using detail::Node;
using detail::TweakableHash;

// Ties the public constant to the derived layout: 16 + 14 * 13 * 16 + 7 * 44 * 16 = 16 + 2912 +
// 4928 = 7856.
static_assert(signature_size == detail::signature_bytes);
static_assert(public_key_size == 2 * detail::n);

Node read_node(Bytes bytes) {
  Node node;
  std::copy_n(bytes.begin(), detail::n, node.begin());
  return node;
}

// Algorithm 2, toInt: the big-endian value of the bytes.
std::uint64_t to_int(Bytes bytes) {
  // Holds at most 8 bytes; further ones would push the leading bytes out. The callers pass 7 and
  // 2.
  std::uint64_t total = 0;
  for (const auto byte : bytes) total = total << 8 | byte;
  return total;
}

// Algorithm 4, base_2b: the first `out_len` digits of `b` bits each, most significant first.
template <std::size_t out_len>
std::array<std::uint32_t, out_len> base_2b(Bytes x, std::size_t b) {
  std::array<std::uint32_t, out_len> digits{};
  std::size_t in = 0;
  std::size_t bits = 0;
  std::uint32_t total = 0;
  for (auto& digit : digits) {
    // Bytes are read only when the leftover bits run short. With b = 12 and bytes AB CD EF, the
    // first digit reads two bytes and gives ABC with 4 bits left; the second reads EF and gives
    // DEF. `x` must hold out_len * b bits, since nothing here checks its end.
    while (bits < b) {
      total = total << 8 | x[in++];
      bits += 8;
    }
    bits -= b;
    // `total` is never cleared: the mask drops bits already used, and old ones fall off the top.
    // At most b + 7 bits are pending, 19 for b = 12, so 32 bits are enough.
    digit = (total >> bits) & ((1u << b) - 1);
  }
  return digits;
}

// Algorithm 5, chain: `steps` applications of F from position `start` of a WOTS+ chain.
Node chain(Node x, std::uint32_t start, std::uint32_t steps, const TweakableHash& hash, Address& address) {
  // Zero steps, as for a digit of 15, return `x` unchanged and leave the hash address as it was.
  for (std::uint32_t j = start; j < start + steps; ++j) {
    address.set_hash_address(j);
    x = hash.f(address, x);
  }
  return x;
}

// Algorithm 8, wots_pkFromSig.
Node wots_pk_from_sig(Bytes signature, const Node& message, const TweakableHash& hash, Address& address) {
  using namespace detail;
  // 1-5: the message digits followed by the digits of their checksum.
  const auto message_digits = base_2b<len1>(message, lg_w);
  std::uint32_t checksum = 0;
  // Raising a message digit lowers this sum, so advancing a message chain would require moving
  // some checksum chain backwards. The maximum is 32 * 15 = 480.
  for (const auto digit : message_digits) checksum += w - 1 - digit;
  // Aligns the 12-bit checksum to the top of two bytes, a shift of 4. For 480 this gives 1E 00,
  // which base_2b splits into the digits 1, 14, 0.
  checksum <<= (8 - (len2 * lg_w) % 8) % 8;
  const std::array<std::uint8_t, (len2 * lg_w + 7) / 8> checksum_bytes = {static_cast<std::uint8_t>(checksum >> 8),
                                                                          static_cast<std::uint8_t>(checksum)};
  const auto checksum_digits = base_2b<len2>(checksum_bytes, lg_w);

  // 6: finish each chain from the signature's value.
  std::array<Node, len> tops;
  for (std::size_t i = 0; i < len; ++i) {
    // The digit is the chain position the signature value stands at, so w - 1 - digit steps bring
    // every chain to position 15.
    const auto digit = i < len1 ? message_digits[i] : checksum_digits[i - len1];
    address.set_chain_address(static_cast<std::uint32_t>(i));
    tops[i] = chain(read_node(signature.subspan(i * n, n)), digit, static_cast<std::uint32_t>(w - 1 - digit), hash,
                    address);
  }

  // 7-10: compress the chain tops into the WOTS+ public key.
  Address pk_address = address;
  // Layer and tree address survive the clear but the key pair does not, so it is read back from
  // `address`, which this copy leaves untouched.
  pk_address.set_type_and_clear(AddressType::wots_pk);
  pk_address.set_key_pair_address(address.key_pair_address());
  return hash.t(pk_address, tops);
}

// The authentication-path climb shared by Algorithms 11 (steps 8-17) and 17 (steps 8-17): from a
// leaf at `index` up `height` levels, tree indices counted from `address`'s current tree index.
Node climb(Node node, std::uint32_t index, Bytes auth, std::size_t height, const TweakableHash& hash,
           Address& address) {
  using detail::n;
  for (std::size_t j = 0; j < height; ++j) {
    address.set_tree_height(static_cast<std::uint32_t>(j + 1));
    const auto sibling = read_node(auth.subspan(j * n, n));
    // Bit j of `index` tells whether the node is a left (0) or right (1) child, which fixes the
    // argument order of h. For index 5 the node is right, left, right, and a tree index starting
    // at 5 goes 2, 1, 0. In FORS the address index also carries a multiple of 2^12, which leaves
    // these parities unchanged.
    if ((index >> j) % 2 == 0) {
      address.set_tree_index(address.tree_index() / 2);
      node = hash.h(address, node, sibling);
    } else {
      address.set_tree_index((address.tree_index() - 1) / 2);
      node = hash.h(address, sibling, node);
    }
  }
  return node;
}

// Algorithm 11, xmss_pkFromSig.
Node xmss_pk_from_sig(std::uint32_t index, Bytes signature, const Node& message, const TweakableHash& hash,
                      Address& address) {
  using namespace detail;
  // 1-5
  address.set_type_and_clear(AddressType::wots_hash);
  // Must follow the clear, which zeroes this word. Layer and tree address stay as ht_verify set
  // them.
  address.set_key_pair_address(index);
  const Node leaf = wots_pk_from_sig(signature.first(wots_signature_size), message, hash, address);
  // 6-17
  address.set_type_and_clear(AddressType::tree);
  // The climb derives each parent's index from this one, so it has to be set after the clear and
  // before the climb.
  address.set_tree_index(index);
  return climb(leaf, index, signature.subspan(wots_signature_size, h_prime * n), h_prime, hash, address);
}

// Algorithm 13, ht_verify.
bool ht_verify(const Node& message, Bytes signature, const TweakableHash& hash, std::uint64_t tree_index,
               std::uint32_t leaf_index, Bytes public_root) {
  using namespace detail;
  // 1-4
  Address address;
  // The layer needs no call here, since a new Address is all zeros and the climb starts at layer
  // 0.
  address.set_tree_address(tree_index);
  Node node = xmss_pk_from_sig(leaf_index, signature.first(xmss_signature_size), message, hash, address);
  // 5-12
  for (std::size_t j = 1; j < d; ++j) {
    // The low 9 bits pick the leaf and the rest the tree one layer up, so the leaf is taken before
    // the shift. A tree index of 1000 gives leaf 488 in tree 1. Six rounds use up all 54 bits,
    // leaving tree 0 at the top layer.
    leaf_index = static_cast<std::uint32_t>(tree_index % (1u << h_prime));
    tree_index >>= h_prime;
    address.set_layer_address(static_cast<std::uint32_t>(j));
    address.set_tree_address(tree_index);
    // The root computed for one layer is the message signed by the next, so a wrong value below
    // carries through to the final comparison.
    node = xmss_pk_from_sig(leaf_index, signature.subspan(j * xmss_signature_size, xmss_signature_size), node, hash,
                            address);
  }
  // 13
  return std::equal(node.begin(), node.end(), public_root.begin(), public_root.end());
}

// Algorithm 17, fors_pkFromSig.
Node fors_pk_from_sig(Bytes signature, Bytes md, const TweakableHash& hash, Address& address) {
  using namespace detail;
  const auto indices = base_2b<k>(md, a);
  std::array<Node, k> roots;
  for (std::size_t i = 0; i < k; ++i) {
    // 208 bytes per tree: the revealed secret value, then 12 authentication nodes.
    const auto tree = signature.subspan(i * (1 + a) * n, (1 + a) * n);
    // 3-6
    address.set_tree_height(0);
    // Leaves are numbered across all 14 trees, so index 5 in tree 2 becomes 2 * 4096 + 5 = 8197.
    // The height is reset to 0 first because the previous climb leaves it at 12.
    address.set_tree_index(static_cast<std::uint32_t>((i << a) + indices[i]));
    const Node leaf = hash.f(address, read_node(tree.first(n)));
    // 7-19
    roots[i] = climb(leaf, indices[i], tree.subspan(n), a, hash, address);
  }
  // 21-24
  Address pk_address = address;
  // As for the WOTS+ key, the clear wipes the key pair address, which is then restored from
  // `address`.
  pk_address.set_type_and_clear(AddressType::fors_roots);
  pk_address.set_key_pair_address(address.key_pair_address());
  return hash.t(pk_address, roots);
}

}  // namespace

// Algorithm 20, slh_verify_internal.
bool verify_internal(std::span<const Bytes> message_parts, Bytes signature, Bytes public_key) {
  using namespace detail;
  // 1
  if (signature.size() != slh_dsa::signature_size || public_key.size() != public_key_size) return false;
  // The slices from here on rely on the exact sizes checked above.
  const auto public_seed = public_key.first(n);
  const auto public_root = public_key.subspan(n);
  // 3-5
  const auto randomizer = signature.first(n);
  const auto fors_signature = signature.subspan(n, fors_signature_size);
  const auto ht_signature = signature.subspan(n + fors_signature_size);
  // 6-11
  const auto digest = hash_message(randomizer, public_seed, public_root, message_parts);
  const auto md = Bytes(digest).first(md_size);
  // Seven bytes give 56 bits, and the modulus drops the top 2 to leave 54. The leaf index below
  // likewise keeps 9 of its 16 bits.
  const auto tree_index = to_int(Bytes(digest).subspan(md_size, tree_index_size)) % (std::uint64_t{1} << (h - h / d));
  const auto leaf_index =
      static_cast<std::uint32_t>(to_int(Bytes(digest).subspan(md_size + tree_index_size, leaf_index_size)) % (1u << (h / d)));
  // 2, 12-14
  const TweakableHash hash(public_seed);
  Address address;
  address.set_tree_address(tree_index);
  address.set_type_and_clear(AddressType::fors_tree);
  address.set_key_pair_address(leaf_index);
  // 15-16
  const Node fors_public_key = fors_pk_from_sig(fors_signature, md, hash, address);
  // The FORS key is not compared with anything itself; it is the message that the lowest hypertree
  // layer signs.
  return ht_verify(fors_public_key, ht_signature, hash, tree_index, leaf_index, public_root);
}

bool verify_internal(Bytes message, Bytes signature, Bytes public_key) {
  const Bytes parts[] = {message};
  return verify_internal(parts, signature, public_key);
}

// Algorithm 24, slh_verify.
bool verify(Bytes message, Bytes signature, Bytes context, Bytes public_key) {
  // 1
  if (context.size() > max_context_size) return false;
  // 2: M' = toByte(0, 1) || toByte(|ctx|, 1) || ctx || M
  const std::uint8_t prefix[2] = {0, static_cast<std::uint8_t>(context.size())};
  // The parts are views, so `prefix` and the caller's buffers must outlive the call. The length
  // byte keeps the context boundary distinct: context "ab" with message "c" hashes differently
  // from "a" with "bc".
  const Bytes parts[] = {prefix, context, message};
  // 3
  return verify_internal(parts, signature, public_key);
}

}  // namespace slh_dsa
