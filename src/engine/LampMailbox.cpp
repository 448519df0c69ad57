#include "engine/LampMailbox.h"

namespace tamboro {

uint8_t LampBits(const EngineHost& host) noexcept {
  uint8_t bits = 0;
  for (BeatLamp lamp : {BeatLamp::blue, BeatLamp::green, BeatLamp::yellow})
    if (host.IsLampVisible(lamp)) bits |= static_cast<uint8_t>(1u << static_cast<int>(lamp));
  return bits;
}

void LampMailbox::Written(uint8_t lamps) noexcept {
  uint8_t entry = lamps & kLamps;
  if (padsCountdown_ > 0 && --padsCountdown_ == 0) entry |= kPads;
  history_[written_++ % kHistory] = entry;
}

void LampMailbox::Finished() noexcept {
  if (written_ < kBlocksInFlight) return;
  const uint8_t entry = history_[(written_ - kBlocksInFlight) % kHistory];
  if (entry & kPads) PostPads();
  posted_.store((entry & kLamps) | kPosted, std::memory_order_release);
}

void LampMailbox::Restarted() noexcept {
  // The queued blocks are dropped with their sound: a change they carried is due now. A change
  // still to be handed over goes with the blocks that follow.
  for (uint32_t back = 1; back <= kBlocksInFlight && back <= written_; ++back)
    if (history_[(written_ - back) % kHistory] & kPads) PostPads();
  written_ = 0;
}

std::optional<uint8_t> LampMailbox::Take() noexcept {
  const uint8_t value = posted_.exchange(0, std::memory_order_acquire);
  if ((value & kPosted) == 0) return std::nullopt;
  return static_cast<uint8_t>(value & ~kPosted);
}

bool LampMailbox::TakePadsChanged() noexcept {
  return padsPosted_.exchange(false, std::memory_order_acquire);
}

}  // namespace tamboro
