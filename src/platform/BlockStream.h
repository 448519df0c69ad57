#pragma once
// The queue of blocks between the engine thread and a device's playing thread, shared by
// every device that really plays (sound card, null, capture). The engine thread calls Open,
// Submit, Reset and Close; the playing thread calls only Render, which never allocates, locks or
// waits. Finished blocks go back through a lock-free ring to a poster thread of this stream,
// which posts the done notifications, so the playing thread never touches the Qt event queue.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <semaphore>
#include <thread>

#include "platform/AudioDevice.h"
#include "platform/SpscRing.h"

namespace tamboro {

class BlockStream {
 public:
  // Blocks that may be outstanding at once; a sound card pipeline holds a handful.
  static constexpr size_t kCapacity = 64;

  BlockStream() = default;
  ~BlockStream();
  BlockStream(const BlockStream&) = delete;
  BlockStream& operator=(const BlockStream&) = delete;

  // Engine thread, before the playing thread starts: starts the poster thread. Done notifications
  // of this opening go to `target` with `generation`. After the opening and after each reset the
  // stream plays silence until `startBytes` are queued, or kStartBlocks blocks (a pipeline primed
  // with short blocks): a playing thread that runs before the writer has queued its first blocks
  // would otherwise play the first one and then a gap.
  void Open(QObject* target, uint32_t generation, uint16_t channels, uint32_t startBytes = 0);

  // Blocks that start the stream whatever their length: the engine primes with three.
  static constexpr uint32_t kStartBlocks = 3;

  // Engine thread: queues a block. When kCapacity blocks are already outstanding the block is
  // not played and handed back as done at once.
  void Submit(AudioBlock& block);

  // Engine thread: every block submitted so far is handed back at the next Render.
  void Reset();

  // Playing thread: fills `bytes` bytes of `out` with the queued blocks, back to back, and
  // with silence where they run out (an underrun). Applies the volume word.
  void Render(uint8_t* out, size_t bytes, uint32_t volume) noexcept;

  // Engine thread, after the playing thread has stopped: stops the poster, then reports every
  // block not yet handed back as done, in order. Nothing is read from any block afterwards.
  void Close();

  // Render calls that ran out of blocks, and the frames of silence they played instead,
  // since construction.
  uint64_t Underruns() const { return underruns_.load(std::memory_order_relaxed); }
  uint64_t SilentFrames() const {
    return silentBytes_.load(std::memory_order_relaxed) / (2 * channels_);
  }
  // Render calls that ran out of blocks after a whole call had been filled with blocks since
  // the opening or the last reset: the queue ran dry while playing.
  uint64_t Gaps() const { return gaps_.load(std::memory_order_relaxed); }

 private:
  static bool WrittenBefore(const AudioBlock& block, uint32_t epoch) noexcept;
  bool PopSubmitted(AudioBlock*& block) noexcept;
  bool QueuedEnoughToStart() const noexcept;
  void Finish(AudioBlock* block) noexcept;
  void PostDone(const AudioBlock* block);
  void PostFinished();
  void RunPoster();

  QObject* target_ = nullptr;
  uint32_t generation_ = 0;
  uint16_t channels_ = 2;

  SpscRing<AudioBlock*, kCapacity> submitted_;  // engine -> playing thread
  SpscRing<AudioBlock*, kCapacity> finished_;   // playing thread -> poster
  std::atomic<uint32_t> outstanding_{0};        // submitted and not yet posted as done
  std::atomic<uint32_t> resetEpoch_{0};
  std::atomic<uint64_t> underruns_{0};
  std::atomic<uint64_t> silentBytes_{0};
  std::atomic<uint64_t> gaps_{0};
  std::atomic<uint64_t> submittedBytes_{0};  // grows with every block pushed to the ring
  std::atomic<uint64_t> submittedBlocks_{0};
  uint32_t startBytes_ = 0;

  // Playing thread only.
  AudioBlock* current_ = nullptr;
  uint32_t offset_ = 0;
  uint32_t seenEpoch_ = 0;
  bool finishedAny_ = false;
  bool playing_ = false;  // a whole call was filled with blocks since the opening or reset
  bool started_ = false;  // the start threshold was met since the opening or reset
  uint64_t poppedBytes_ = 0;
  uint64_t poppedBlocks_ = 0;

  std::counting_semaphore<> wake_{0};
  std::atomic<bool> closing_{false};
  std::thread poster_;
};

}  // namespace tamboro
