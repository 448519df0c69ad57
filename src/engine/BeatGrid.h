#pragma once
// The recorded beat's grid: one row per pad, one cell per tick of the longest loop (16 bars of
// 128 ticks). A cell holds its pad's number, or kEmptyCell.

#include <array>
#include <cstdint>

namespace tamboro {

constexpr int kPadCount = 9;
constexpr int kGridColumns = 2048;
constexpr uint8_t kEmptyCell = 255;

using BeatGrid = std::array<std::array<uint8_t, kGridColumns>, kPadCount>;

}  // namespace tamboro
