#include "engine/ChangeHandoff.h"

#include <thread>

namespace tamboro {
namespace {

// The changer polls: a period is 1.3 to 93 ms long, and a sleep this short costs it little.
constexpr std::chrono::microseconds kPoll{50};

}  // namespace

ChangeHandoff::Job* ChangeHandoff::Take() noexcept {
  return waiting_.exchange(nullptr, std::memory_order_acq_rel);
}

void ChangeHandoff::Release(Job& job) noexcept { job.done.store(true, std::memory_order_release); }

bool ChangeHandoff::HandOver(Job& job, std::chrono::milliseconds patience) noexcept {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  job.done.store(false, std::memory_order_relaxed);
  for (Job* empty = nullptr; !waiting_.compare_exchange_weak(empty, &job, std::memory_order_release,
                                                             std::memory_order_relaxed);
       empty = nullptr) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
  while (!job.done.load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() > deadline) {
      Job* mine = &job;
      // Taken back unless the device's thread has it: then it runs to its end, shortly.
      if (waiting_.compare_exchange_strong(mine, nullptr, std::memory_order_acq_rel)) return false;
    }
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

}  // namespace tamboro
