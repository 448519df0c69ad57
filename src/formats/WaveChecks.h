#pragma once
// What the WAV stream and the PCM reader share: raising their numbered messages, and
// keeping 64-bit sizes and positions in the 32-bit fields they report.

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/TamboroError.h"

namespace tamboro {

[[noreturn]] inline void Fail(const char* message) { throw TamboroError(message); }

// Saturates rather than wraps: a damaged header must not turn a size negative.
inline int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace tamboro
