#include "engine/EngineLock.h"

#include <pthread.h>

namespace tamboro {
namespace {

thread_local bool held = false;

}  // namespace

std::mutex& EngineMutex() {
  static std::mutex mutex;
  // A GUI handler that holds the lock runs at the engine thread's priority while the engine
  // thread waits for it, so a busy machine cannot stretch the wait (priority inversion). The
  // mutex is set up so before anyone uses it.
  [[maybe_unused]] static const bool inheriting = [] {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(mutex.native_handle(), &attributes);
    pthread_mutexattr_destroy(&attributes);
    return true;
  }();
  return mutex;
}

bool EngineLockHeld() noexcept { return held; }

EngineLock::EngineLock() {
  if (held) return;
  EngineMutex().lock();
  held = true;
  taken_ = true;
}

EngineLock::~EngineLock() {
  if (!taken_) return;
  held = false;
  EngineMutex().unlock();
}

EngineUnlocked::EngineUnlocked() noexcept {
  if (!held) return;
  held = false;
  EngineMutex().unlock();
  released_ = true;
}

EngineUnlocked::~EngineUnlocked() {
  if (!released_) return;
  EngineMutex().lock();
  held = true;
}

}  // namespace tamboro
