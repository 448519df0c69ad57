#pragma once
// A-law (format tag 0x06): G.711 logarithmic 8-bit samples.

#include <array>
#include <cstdint>

namespace tamboro {

// The 16-bit value of every A-law byte.
const std::array<int16_t, 256>& ALawTable();

}  // namespace tamboro
