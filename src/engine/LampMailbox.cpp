/*
 * Passes lamp states between threads without a lock: Written records each block's lamps, Finished
 * posts those of the oldest block in flight, and Take empties the slot.
 */
#include "engine/LampMailbox.h"

namespace tamboro {

uint8_t LampBits(const EngineHost& host) noexcept {
  uint8_t bits = 0;
  for (BeatLamp lamp : {BeatLamp::blue, BeatLamp::green, BeatLamp::yellow})
    if (host.IsLampVisible(lamp)) bits |= static_cast<uint8_t>(1u << static_cast<int>(lamp));
  return bits;
}

void LampMailbox::Written(uint8_t lamps) noexcept { history_[written_++ % kHistory] = lamps; }

void LampMailbox::Finished() noexcept {
  if (written_ < kBlocksInFlight) return;
  const uint8_t lamps = history_[(written_ - kBlocksInFlight) % kHistory];
  posted_.store(lamps | kPosted, std::memory_order_release);
}

std::optional<uint8_t> LampMailbox::Take() noexcept {
  // kPosted tells "all lamps off" from "nothing posted"; a post not yet taken is overwritten by
  // the next.
  const uint8_t value = posted_.exchange(0, std::memory_order_acquire);
  if ((value & kPosted) == 0) return std::nullopt;
  return static_cast<uint8_t>(value & ~kPosted);
}

}  // namespace tamboro
