/*
 * Expands µ-law bytes to 16-bit samples through a table that is computed on the first call and
 * shared by all later ones.
 */
#include "platform/codec/MuLawCodec.h"

#include <cstddef>

namespace tamboro {

namespace {

constexpr int kBias = 0x84;

int16_t DecodeMuLaw(uint8_t byte) {
  const int u = ~byte & 0xFF;  // all bits are inverted on the line
  // Byte 0xFF gives 0; byte 0x00 gives 132 - (252 << 7) = -32124.
  const int magnitude = (((u & 0x0F) << 3) + kBias) << ((u & 0x70) >> 4);
  return static_cast<int16_t>((u & 0x80) ? kBias - magnitude : magnitude - kBias);
}

}  // namespace

const std::array<int16_t, 256>& MuLawTable() {
  static const std::array<int16_t, 256> table = [] {
    std::array<int16_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = DecodeMuLaw(static_cast<uint8_t>(i));
    return t;
  }();
  return table;
}

}  // namespace tamboro
