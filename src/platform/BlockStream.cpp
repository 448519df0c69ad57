#include "platform/BlockStream.h"

#include <algorithm>
#include <cstring>

#include "platform/AudioDeviceEvent.h"
#include "platform/RealtimePriority.h"

namespace tamboro {
namespace {

constexpr int kPosterPriority = 65;

}  // namespace

// Invariants.
// - The two rings: from Submit until its done notification every queued block is in exactly
//   one place: the submitted ring (pushed by the engine thread, popped by the playing thread),
//   current_ (the playing thread's), or the finished ring (pushed by the playing thread,
//   popped by the poster). outstanding_ counts the blocks in these places, so it is at most
//   kCapacity and neither ring is ever full when pushed to. Each block is posted as done once:
//   by the poster, by Close, or by Submit itself when kCapacity are outstanding (that block
//   never enters a ring and is not counted).
// - The reset epochs: resetEpoch_ only grows (compared modulo 2^32); a block carries the
//   epoch of its Submit. Blocks enter the submitted ring in order, so their epochs never
//   decrease along it, and current_'s is no later than any of them: the blocks from before a
//   reset are current_ and a prefix of the ring. The playing thread hands them all back when
//   it first sees a new epoch (seenEpoch_ is the last one it acted on), before it plays
//   another byte.

BlockStream::~BlockStream() {
  if (poster_.joinable()) Close();
}

void BlockStream::Open(QObject* target, uint32_t generation, uint16_t channels,
                       uint32_t startBytes) {
  target_ = target;
  generation_ = generation;
  channels_ = channels;
  startBytes_ = startBytes;
  started_ = false;
  // Close emptied the ring: nothing is queued now.
  poppedBytes_ = submittedBytes_.load(std::memory_order_relaxed);
  poppedBlocks_ = submittedBlocks_.load(std::memory_order_relaxed);
  seenEpoch_ = resetEpoch_.load(std::memory_order_relaxed);
  finishedAny_ = false;
  playing_ = false;
  closing_.store(false, std::memory_order_relaxed);
  poster_ = std::thread([this] { RunPoster(); });
}

void BlockStream::Submit(AudioBlock& block) {
  block.resetEpoch = resetEpoch_.load(std::memory_order_relaxed);
  if (outstanding_.load(std::memory_order_acquire) >= kCapacity) {
    PostDone(&block);
    return;
  }
  outstanding_.fetch_add(1, std::memory_order_relaxed);
  submitted_.Push(&block);  // cannot fail: at most kCapacity blocks are outstanding
  submittedBytes_.fetch_add(block.length, std::memory_order_release);
  submittedBlocks_.fetch_add(1, std::memory_order_release);
}

// The counters grow after the push, so the playing thread never counts a block it cannot pop.
bool BlockStream::PopSubmitted(AudioBlock*& block) noexcept {
  if (!submitted_.Pop(block)) return false;
  poppedBytes_ += block->length;
  ++poppedBlocks_;
  return true;
}

bool BlockStream::QueuedEnoughToStart() const noexcept {
  const uint64_t bytes = submittedBytes_.load(std::memory_order_acquire) - poppedBytes_;
  const uint64_t blocks = submittedBlocks_.load(std::memory_order_acquire) - poppedBlocks_;
  return bytes >= startBytes_ || blocks >= kStartBlocks;
}

void BlockStream::Reset() { resetEpoch_.fetch_add(1, std::memory_order_release); }

// Epochs only grow, but the playing thread may still hold an older one than a block it pops.
bool BlockStream::WrittenBefore(const AudioBlock& block, uint32_t epoch) noexcept {
  return static_cast<int32_t>(epoch - block.resetEpoch) > 0;
}

void BlockStream::Finish(AudioBlock* block) noexcept {
  finished_.Push(block);  // cannot fail: both rings hold at most the outstanding blocks
  finishedAny_ = true;
}

void BlockStream::Render(uint8_t* out, size_t bytes, uint32_t volume) noexcept {
  const uint32_t epoch = resetEpoch_.load(std::memory_order_acquire);
  if (epoch != seenEpoch_) {
    seenEpoch_ = epoch;
    playing_ = false;
    started_ = false;
    if (current_ != nullptr && WrittenBefore(*current_, epoch)) {
      Finish(current_);
      current_ = nullptr;
    }
    for (const AudioBlock* const* front = submitted_.Front();
         front != nullptr && WrittenBefore(**front, epoch); front = submitted_.Front()) {
      AudioBlock* block = nullptr;
      PopSubmitted(block);
      Finish(block);
    }
  }
  if (!started_ && current_ == nullptr) started_ = QueuedEnoughToStart();

  size_t filled = 0;
  while (filled < bytes && started_) {
    if (current_ == nullptr) {
      if (!PopSubmitted(current_)) break;
      offset_ = 0;
    }
    const size_t n = std::min<size_t>(bytes - filled, current_->length - offset_);
    std::memcpy(out + filled, current_->data.get() + offset_, n);
    filled += n;
    offset_ += static_cast<uint32_t>(n);
    if (offset_ == current_->length) {
      Finish(current_);
      current_ = nullptr;
    }
  }
  if (filled < bytes) {
    std::memset(out + filled, 0, bytes - filled);
    underruns_.fetch_add(1, std::memory_order_relaxed);
    silentBytes_.fetch_add(bytes - filled, std::memory_order_relaxed);
    if (playing_) gaps_.fetch_add(1, std::memory_order_relaxed);
  } else {
    playing_ = true;
  }

  const int32_t left = static_cast<int32_t>(volume & 0xFFFF);
  const int32_t right = static_cast<int32_t>(volume >> 16);
  if (left != 0xFFFF || right != 0xFFFF) {
    const size_t samples = filled / 2;
    for (size_t i = 0; i < samples; ++i) {
      const int32_t scale = (channels_ == 2 && i % 2 == 1) ? right : left;
      int16_t sample;
      std::memcpy(&sample, out + 2 * i, 2);
      sample = static_cast<int16_t>(sample * scale / 0xFFFF);
      std::memcpy(out + 2 * i, &sample, 2);
    }
  }

  if (finishedAny_) {
    finishedAny_ = false;
    wake_.release();
  }
}

void BlockStream::PostDone(const AudioBlock* block) {
  PostAudioDeviceEvent(target_, AudioDeviceEvent::Kind::done, generation_, block);
}

void BlockStream::PostFinished() {
  AudioBlock* block = nullptr;
  while (finished_.Pop(block)) {
    PostDone(block);
    outstanding_.fetch_sub(1, std::memory_order_release);
  }
}

void BlockStream::RunPoster() {
  // Between the playing thread and the engine thread, as urgent as both; where the system
  // refuses, the engine thread has said so already.
  RequestRealtimePriority(nullptr, kPosterPriority);
  while (!closing_.load(std::memory_order_acquire)) {
    wake_.acquire();
    PostFinished();
  }
}

void BlockStream::Close() {
  closing_.store(true, std::memory_order_release);
  wake_.release();
  poster_.join();
  // The playing thread and the poster have stopped: this thread now owns both rings.
  PostFinished();
  if (current_ != nullptr) PostDone(current_);
  current_ = nullptr;
  AudioBlock* block = nullptr;
  while (submitted_.Pop(block)) PostDone(block);
  outstanding_.store(0, std::memory_order_relaxed);
  while (wake_.try_acquire()) {
  }
}

}  // namespace tamboro
