/*
 * Expands the 256 A-law bytes into 16-bit samples on first use, so that decoding is a table
 * lookup.
 */
#include "platform/codec/ALawCodec.h"

#include <cstddef>

namespace tamboro {

namespace {

int16_t DecodeALaw(uint8_t byte) {
  const int a = byte ^ 0x55;  // even bits are inverted on the line
  const int segment = (a & 0x70) >> 4;
  int magnitude = (a & 0x0F) << 4;
  // 8 is half a step, 0x100 the implied leading bit. 0x2A becomes 0x7F: segment 7, (240 + 264) <<
  // 6 = 32256, negative as bit 7 is clear.
  magnitude += segment == 0 ? 8 : 0x108;
  if (segment > 1) magnitude <<= segment - 1;
  return static_cast<int16_t>((a & 0x80) ? magnitude : -magnitude);
}

}  // namespace

const std::array<int16_t, 256>& ALawTable() {
  static const std::array<int16_t, 256> table = [] {
    std::array<int16_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = DecodeALaw(static_cast<uint8_t>(i));
    return t;
  }();
  return table;
}

}  // namespace tamboro
