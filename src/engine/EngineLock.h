#pragma once
// The one lock of the engine state. The engine thread holds it while it answers a finished
// block (input, hand-over, rendering); GUI handlers hold it around their changes of the state
// and let go of it around anything that waits: a modal loop, file I/O, a wait for the engine
// thread or the device. A thread that already holds it may ask for it again (a handler that
// calls another); the lock is then kept, not taken twice.

#include <mutex>

namespace tamboro {

// The mutex itself, for code that takes it plainly (std::unique_lock) on a thread that never
// holds it through EngineLock.
std::mutex& EngineMutex();

// True when this thread holds the lock through an EngineLock.
bool EngineLockHeld() noexcept;

// Holds the engine lock for its lifetime, unless this thread holds it already.
class EngineLock {
 public:
  EngineLock();
  ~EngineLock();
  EngineLock(const EngineLock&) = delete;
  EngineLock& operator=(const EngineLock&) = delete;

 private:
  bool taken_ = false;
};

// Lets go of the engine lock for its lifetime when this thread holds it, and takes it again
// at the end; does nothing on a thread that does not hold it.
class EngineUnlocked {
 public:
  EngineUnlocked() noexcept;
  ~EngineUnlocked();
  EngineUnlocked(const EngineUnlocked&) = delete;
  EngineUnlocked& operator=(const EngineUnlocked&) = delete;

 private:
  bool released_ = false;
};

}  // namespace tamboro
