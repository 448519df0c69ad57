#pragma once
// A count of wake-ups that one thread posts and another waits for, with a time limit. Posting
// never blocks or allocates, so a real-time thread may post and wait. Over a POSIX semaphore:
// libstdc++ 12's counting_semaphore can miss the end of a timed wait.

#include <semaphore.h>

#include <chrono>

namespace tamboro {

class TimedSignal {
 public:
  TimedSignal();
  ~TimedSignal();
  TimedSignal(const TimedSignal&) = delete;
  TimedSignal& operator=(const TimedSignal&) = delete;

  void Post() noexcept;
  // Takes one wake-up, waiting until `deadline` at most; false when none came.
  bool WaitUntil(std::chrono::steady_clock::time_point deadline) noexcept;
  bool WaitFor(std::chrono::nanoseconds wait) noexcept {
    return WaitUntil(std::chrono::steady_clock::now() + wait);
  }
  // Drops every wake-up posted so far.
  void Clear() noexcept;

 private:
  sem_t semaphore_;
};

}  // namespace tamboro
