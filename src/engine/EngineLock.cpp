#include "engine/EngineLock.h"

#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace tamboro {
namespace {

thread_local bool held = false;
std::atomic<long long> longestHoldUs{0};

[[noreturn]] void Fail(const char* what, long long microseconds) {
  std::fprintf(stderr, "tamboro: engine lock: %s (%lld us)\n", what, microseconds);
  std::abort();
}

#ifdef TAMBORO_LOCK_CHECK
long ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1000000000L + t.tv_nsec;
}

long ThreadWaits() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}
#endif

}  // namespace

std::mutex& EngineMutex() {
  static std::mutex mutex;
  // A thread that holds the lock runs at the engine thread's priority while the engine thread
  // waits for it, so a busy machine cannot stretch the wait (priority inversion). The mutex is
  // set up so before anyone uses it.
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

EngineLock::EngineLock(Holder holder) : holder_(holder) {
  if (held) Fail("taken twice on one thread", 0);
  EngineMutex().lock();
  held = true;
#ifdef TAMBORO_LOCK_CHECK
  if (holder_ == Holder::change) {
    waitsAtStart_ = ThreadWaits();
    cpuStartNs_ = ThreadCpuNs();
    start_ = std::chrono::steady_clock::now();
  }
#endif
}

EngineLock::~EngineLock() {
#ifdef TAMBORO_LOCK_CHECK
  if (holder_ == Holder::change) {
    // Preemption by a busy machine is not the holder's fault: only its own work and its own
    // waits count against it.
    const long long cpuUs = (ThreadCpuNs() - cpuStartNs_) / 1000;
    const bool waited = ThreadWaits() != waitsAtStart_;
    const long long wallUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::steady_clock::now() - start_)
                                 .count();
    long long longest = longestHoldUs.load(std::memory_order_relaxed);
    while (wallUs > longest &&
           !longestHoldUs.compare_exchange_weak(longest, wallUs, std::memory_order_relaxed)) {
    }
    if (waited) Fail("the holder waited for something while it held the lock", wallUs);
    if (cpuUs > kLongestHold.count()) Fail("held for longer than a change may take", cpuUs);
  }
#endif
  held = false;
  EngineMutex().unlock();
}

std::chrono::microseconds LongestChangeHold() noexcept {
  return std::chrono::microseconds(longestHoldUs.load(std::memory_order_relaxed));
}

}  // namespace tamboro
