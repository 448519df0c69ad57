#pragma once
// The multimedia timer: milliseconds of a steady clock, in 32 bits that wrap as the
// Windows timer's do. Differences of two readings are exact across the wrap.

#include <cstdint>

namespace tamboro {

uint32_t timeGetTime();

}  // namespace tamboro
