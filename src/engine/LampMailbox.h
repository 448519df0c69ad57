#pragma once
// The beat lamps on their way from the engine thread to the window, as the listener hears
// them. The engine thread notes the lamps each block ends with when it hands the block to the
// device, and when a block has finished playing it posts that block's lamps; the GUI thread
// takes them without a lock. The lamps therefore trail the sound by at most a block, and never
// run ahead of it by the blocks still queued. Nothing here allocates or waits.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "engine/EngineHost.h"

namespace tamboro {

// The lamps `host` shows now, one bit per lamp (bit n = BeatLamp n).
uint8_t LampBits(const EngineHost& host) noexcept;

class LampMailbox {
 public:
  // Blocks on the device at all times.
  static constexpr uint32_t kBlocksInFlight = 3;

  // Engine thread: a block that ends with `lamps` went to the device.
  void Written(uint8_t lamps) noexcept;
  // Engine thread: the oldest block on the device has been played.
  void Finished() noexcept;
  // Engine thread: the device starts afresh; no block written before is still to come.
  void Restarted() noexcept { written_ = 0; }

  // GUI thread: the lamps to show, when they were posted since the last call.
  std::optional<uint8_t> Take() noexcept;

 private:
  static constexpr uint32_t kHistory = 8;
  static constexpr uint8_t kPosted = 0x80;

  std::array<uint8_t, kHistory> history_{};  // engine thread only
  uint32_t written_ = 0;                     // engine thread only
  std::atomic<uint8_t> posted_{0};
};

}  // namespace tamboro
