#include "engine/EngineLock.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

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

// Nanoseconds this thread has been runnable but waiting for a core (the kernel's schedstat);
// -1 where the kernel does not say.
long ThreadQueuedNs() {
  const int fd = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[128];
  const ssize_t length = read(fd, text, sizeof text - 1);
  close(fd);
  if (length <= 0) return -1;
  text[length] = '\0';
  long long cpu = 0;
  long long queued = 0;
  return std::sscanf(text, "%lld %lld", &cpu, &queued) == 2 ? static_cast<long>(queued) : -1;
}
#endif

}  // namespace

std::mutex& EngineMutex() {
  static std::mutex mutex;
  // A thread that holds the lock runs at the rendering thread's priority while that thread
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
    waitsAtStart_ = ThreadQueuedNs();
    cpuStartNs_ = ThreadCpuNs();
    start_ = std::chrono::steady_clock::now();
  }
#endif
}

EngineLock::~EngineLock() {
#ifdef TAMBORO_LOCK_CHECK
  if (holder_ == Holder::change) {
    // Preemption by a busy machine is not the holder's fault: only its own work and the time
    // it slept (waiting for a file, a device, another thread) count against it. A moment's
    // wait for a lock inside the toolkit is no fault either.
    const long long cpuUs = (ThreadCpuNs() - cpuStartNs_) / 1000;
    const long queuedNs = ThreadQueuedNs();
    const long long wallUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::steady_clock::now() - start_)
                                 .count();
    const bool known = queuedNs >= 0 && waitsAtStart_ >= 0;
    const long long sleptUs = known ? wallUs - cpuUs - (queuedNs - waitsAtStart_) / 1000 : 0;
    const bool waited = sleptUs > kLongestHold.count();
    long long longest = longestHoldUs.load(std::memory_order_relaxed);
    while (wallUs > longest &&
           !longestHoldUs.compare_exchange_weak(longest, wallUs, std::memory_order_relaxed)) {
    }
    if (waited) Fail("the holder waited for something while it held the lock", sleptUs);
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
