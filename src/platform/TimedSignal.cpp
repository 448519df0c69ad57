/*
 * Keeps the count of wake-ups in a process-private semaphore that Post raises and a successful
 * wait or Clear lowers.
 */
#include "platform/TimedSignal.h"

#include <cerrno>
#include <ctime>

namespace tamboro {

TimedSignal::TimedSignal() { sem_init(&semaphore_, 0, 0); }

TimedSignal::~TimedSignal() { sem_destroy(&semaphore_); }

void TimedSignal::Post() noexcept { sem_post(&semaphore_); }

// steady_clock is CLOCK_MONOTONIC on Linux.
bool TimedSignal::WaitUntil(std::chrono::steady_clock::time_point deadline) noexcept {
  const auto since = deadline.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  timespec until{};
  until.tv_sec = static_cast<time_t>(seconds.count());
  // The remainder below one second: a deadline at 2.5 s gives tv_sec 2 and tv_nsec 500000000.
  until.tv_nsec = static_cast<long>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
  for (;;) {
    if (sem_clockwait(&semaphore_, CLOCK_MONOTONIC, &until) == 0) return true;
    // An interrupted wait is retried; the deadline is absolute, so retries do not extend it.
    if (errno != EINTR) return false;
  }
}

void TimedSignal::Clear() noexcept {
  while (sem_trywait(&semaphore_) == 0) {
  }
}

}  // namespace tamboro
