/*
 * Allocates device notifications from a static array of slots and posts them through Qt's event
 * queue. Creating an event claims a slot by setting its flag in `taken`, and deleting it clears
 * the flag, so both arrays must keep the same indexing.
 */
#include "platform/AudioDeviceEvent.h"

#include <QCoreApplication>
#include <array>
#include <atomic>
#include <new>

namespace tamboro {
namespace {

constexpr size_t kPoolSlots = 512;

struct alignas(AudioDeviceEvent) Slot {
  unsigned char bytes[sizeof(AudioDeviceEvent)];
};

std::array<Slot, kPoolSlots> pool;
std::array<std::atomic<bool>, kPoolSlots> taken{};
std::atomic<size_t> nextSlot{0};

}  // namespace

void* AudioDeviceEvent::operator new(std::size_t size) {
  if (size == sizeof(AudioDeviceEvent)) {
    const size_t first = nextSlot.fetch_add(1, std::memory_order_relaxed);
    for (size_t i = 0; i < kPoolSlots; ++i) {
      const size_t slot = (first + i) % kPoolSlots;
      bool expected = false;
      // The plain load skips taken slots cheaply; the exchange decides between competing threads.
      // Its acquire pairs with the release in operator delete, so the previous user is finished
      // with the slot before it is reused.
      if (!taken[slot].load(std::memory_order_relaxed) &&
          taken[slot].compare_exchange_strong(expected, true, std::memory_order_acquire))
        return &pool[slot];
    }
  }
  return ::operator new(size);
}

void AudioDeviceEvent::operator delete(void* event) noexcept {
  const auto* slot = static_cast<const Slot*>(event);
  // The address alone tells a pool slot from a heap block.
  if (slot >= pool.data() && slot < pool.data() + kPoolSlots) {
    taken[static_cast<size_t>(slot - pool.data())].store(false, std::memory_order_release);
    return;
  }
  ::operator delete(event);
}

AudioDeviceEvent::AudioDeviceEvent(Kind kind, uint32_t generation, const AudioBlock* block)
    : QEvent(EventType()), kind_(kind), generation_(generation), block_(block) {}

QEvent::Type AudioDeviceEvent::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void PostAudioDeviceEvent(QObject* target, AudioDeviceEvent::Kind kind, uint32_t generation,
                          const AudioBlock* block) {
  QCoreApplication::postEvent(target, new AudioDeviceEvent(kind, generation, block));
}

}  // namespace tamboro
