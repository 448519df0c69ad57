#pragma once
// The one lock of the engine state. The device's thread holds it while it renders a period;
// every other thread holds it only around one change of the state: no event loop, dialog,
// file, device, JACK or sound-server call inside, because the rendering waits for whatever the
// holder waits for, and a 128-frame period lasts 2.9 ms. Work that takes time is prepared
// before the lock and swapped in under it. The lock is not re-entrant, and no code lets go of
// a lock that its caller holds.
//
// Builds with TAMBORO_LOCK_CHECK (the debug builds) check the rule: a holder other than the
// rendering that sleeps while it holds the lock (waiting for a file, a device, another
// thread) or works on, each for more than kLongestHold, ends the program with a message, as
// does taking the lock twice on one thread.

#include <chrono>
#include <mutex>

namespace tamboro {

// The mutex itself, for tests that take it plainly.
std::mutex& EngineMutex();

// True when this thread holds the lock through an EngineLock.
bool EngineLockHeld() noexcept;

class EngineLock {
 public:
  enum class Holder {
    change,    // a handler's change of the state: short, checked
    renderer,  // the device's thread rendering a period
  };
  // About 1 ms of work; a sanitizer build runs unoptimised and instrumented, some ten times
  // slower, and is given ten times as long.
#ifdef __SANITIZE_ADDRESS__
  static constexpr std::chrono::microseconds kLongestHold{10000};
#else
  static constexpr std::chrono::microseconds kLongestHold{1000};
#endif

  explicit EngineLock(Holder holder = Holder::change);
  ~EngineLock();
  EngineLock(const EngineLock&) = delete;
  EngineLock& operator=(const EngineLock&) = delete;

 private:
  Holder holder_;
  long cpuStartNs_ = 0;
  long waitsAtStart_ = 0;
  std::chrono::steady_clock::time_point start_;
};

// Runs `change` under the engine lock and returns what it returns.
template <typename Change>
decltype(auto) LockedChange(Change&& change) {
  EngineLock lock;
  return change();
}

// The longest hold of a change since the start, in wall-clock time, measured where the check is
// built in (zero elsewhere). Reported at the end of a run for the record.
std::chrono::microseconds LongestChangeHold() noexcept;

}  // namespace tamboro
