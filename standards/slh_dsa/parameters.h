// The SLH-DSA-SHA2-128s parameter set (FIPS 205, section 11, Table 2) and the sizes derived from it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace slh_dsa::detail {

inline constexpr std::size_t n = 16;        // security parameter, bytes per hash value
inline constexpr std::size_t h = 63;        // height of the hypertree
inline constexpr std::size_t d = 7;         // layers of the hypertree
inline constexpr std::size_t h_prime = 9;   // height of each XMSS tree, h / d
inline constexpr std::size_t a = 12;        // height of each FORS tree
inline constexpr std::size_t k = 14;        // number of FORS trees
inline constexpr std::size_t lg_w = 4;      // bits per Winternitz digit
inline constexpr std::size_t w = 1 << lg_w;
inline constexpr std::size_t m = 30;        // bytes of the message digest

// FIPS 205 section 5, equations 5.1 to 5.4.
inline constexpr std::size_t len1 = (8 * n + lg_w - 1) / lg_w;  // 32
inline constexpr std::size_t len2 = 3;                          // floor(log2(len1 (w - 1)) / lg_w) + 1
inline constexpr std::size_t len = len1 + len2;                 // 35
static_assert(len1 * (w - 1) >= (1u << (4 * (len2 - 1))) && len1 * (w - 1) < (1u << (4 * len2)));

inline constexpr std::size_t wots_signature_size = len * n;
inline constexpr std::size_t xmss_signature_size = (len + h_prime) * n;
inline constexpr std::size_t fors_signature_size = k * (1 + a) * n;
inline constexpr std::size_t ht_signature_size = d * xmss_signature_size;
inline constexpr std::size_t signature_bytes = n + fors_signature_size + ht_signature_size;
static_assert(signature_bytes == (1 + k * (1 + a) + h + d * len) * n);

// FIPS 205 Algorithm 20, steps 7 to 9: how the digest splits into md, idx_tree and idx_leaf.
inline constexpr std::size_t md_size = (k * a + 7) / 8;                   // 21
inline constexpr std::size_t tree_index_size = (h - h / d + 7) / 8;       // 7
inline constexpr std::size_t leaf_index_size = (h / d + 7) / 8;           // 2
static_assert(md_size + tree_index_size + leaf_index_size == m);

}  // namespace slh_dsa::detail
