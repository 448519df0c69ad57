#pragma once
// µ-law (format tag 0x07): G.711 logarithmic 8-bit samples.

#include <array>
#include <cstdint>

namespace tamboro {

// The 16-bit value of every µ-law byte.
const std::array<int16_t, 256>& MuLawTable();

}  // namespace tamboro
