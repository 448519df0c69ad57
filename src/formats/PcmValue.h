#pragma once
// The value in -1..1 of one integer PCM sample of a given depth, as every sample reader gives
// it, so a kit renders the same whether its audio comes as WAV or in another container.

#include <cstdint>

namespace tamboro {

// `value` is the sample as stored: 8-bit samples unsigned (0..255), deeper ones signed.
inline float PcmValue(int32_t value, uint16_t bits) {
  switch (bits) {
    case 8:
      return static_cast<float>(2.0 * value / 255.0 - 1.0);
    case 16:
      return static_cast<float>(value > 0 ? value / 32767.0 : value / 32768.0);
    case 20:
      return static_cast<float>(value > 0 ? value / 524287.0 : value / 524288.0);
    case 24:
      return static_cast<float>(value > 0 ? value / 8388607.0 : value / 8388608.0);
    default:
      return static_cast<float>(value / 2147483648.0);
  }
}

}  // namespace tamboro
