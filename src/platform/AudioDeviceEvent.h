#pragma once
// The notification a device posts to the wave output's hidden QObject, the stand-in for the
// MM_WOM_OPEN / MM_WOM_DONE / MM_WOM_CLOSE window messages. Posted from any thread, delivered
// by the event loop of the target's thread, which deletes it: the notifications live in a
// fixed pool of their own, so the engine thread that receives them frees nothing.

#include <QEvent>
#include <cstddef>
#include <cstdint>

class QObject;

namespace tamboro {

struct AudioBlock;

class AudioDeviceEvent : public QEvent {
 public:
  enum class Kind { opened, done, closed };

  AudioDeviceEvent(Kind kind, uint32_t generation, const AudioBlock* block);

  static QEvent::Type EventType();

  // From the pool while it has room (it holds far more than a stream keeps in flight), else
  // from the heap. Lock-free: any thread may make one and any thread delete it.
  static void* operator new(std::size_t size);
  static void operator delete(void* event) noexcept;

  Kind kind() const { return kind_; }
  // The opening of the device that produced this notification.
  uint32_t generation() const { return generation_; }
  // The finished block (done only); compared by address, never dereferenced by the receiver.
  const AudioBlock* block() const { return block_; }

 private:
  Kind kind_;
  uint32_t generation_;
  const AudioBlock* block_;
};

// Posts one notification to `target`. Qt's queue may allocate, so never called on a real-time
// thread.
void PostAudioDeviceEvent(QObject* target, AudioDeviceEvent::Kind kind, uint32_t generation,
                          const AudioBlock* block = nullptr);

}  // namespace tamboro
