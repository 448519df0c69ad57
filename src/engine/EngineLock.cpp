#include "engine/EngineLock.h"

namespace tamboro {
namespace {

thread_local bool held = false;

}  // namespace

std::mutex& EngineMutex() {
  static std::mutex mutex;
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
