// The hash address ADRS of FIPS 205 section 4.2, kept in the 22-byte compressed form ADRSc that
// the SHA2 parameter sets hash (section 11.2): layer (1 byte), tree address (8), type (1),
// key pair address (4), chain address or tree height (4), hash address or tree index (4).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace slh_dsa::detail {

enum class AddressType : std::uint8_t {
  wots_hash = 0,
  wots_pk = 1,
  tree = 2,
  fors_tree = 3,
  fors_roots = 4,
};

class Address {
 public:
  static constexpr std::size_t compressed_size = 22;

  void set_layer_address(std::uint32_t layer) { bytes_[0] = static_cast<std::uint8_t>(layer); }

  // The tree address is 12 bytes in the full ADRS; the compressed form keeps its low 8 bytes, which
  // hold every tree index of this parameter set (h - h' = 54 bits).
  void set_tree_address(std::uint64_t tree) {
    for (std::size_t i = 0; i < 8; ++i) bytes_[1 + i] = static_cast<std::uint8_t>(tree >> (56 - 8 * i));
  }

  // setTypeAndClear: the type changes and the three words after it are zeroed.
  void set_type_and_clear(AddressType type) {
    bytes_[9] = static_cast<std::uint8_t>(type);
    for (std::size_t i = 10; i < compressed_size; ++i) bytes_[i] = 0;
  }

  void set_key_pair_address(std::uint32_t value) { set_word(10, value); }
  [[nodiscard]] std::uint32_t key_pair_address() const { return word(10); }
  void set_chain_address(std::uint32_t value) { set_word(14, value); }
  void set_tree_height(std::uint32_t value) { set_word(14, value); }
  void set_hash_address(std::uint32_t value) { set_word(18, value); }
  void set_tree_index(std::uint32_t value) { set_word(18, value); }
  [[nodiscard]] std::uint32_t tree_index() const { return word(18); }

  [[nodiscard]] const std::array<std::uint8_t, compressed_size>& compressed() const { return bytes_; }

 private:
  void set_word(std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  }
  [[nodiscard]] std::uint32_t word(std::size_t at) const {
    return std::uint32_t{bytes_[at]} << 24 | std::uint32_t{bytes_[at + 1]} << 16 | std::uint32_t{bytes_[at + 2]} << 8 |
           std::uint32_t{bytes_[at + 3]};
  }

  std::array<std::uint8_t, compressed_size> bytes_{};
};

}  // namespace slh_dsa::detail
