#pragma once
// How a change of the state reaches the sound's path while a device renders: the changing
// thread hands it over and waits; the device's thread runs it at the start of its next period,
// before it renders, and never waits for anyone. A slot of one change, lock-free on both sides:
// a second changer waits for the slot as it waits for its own change.

#include <atomic>
#include <chrono>

namespace tamboro {

class ChangeHandoff {
 public:
  // A change as the slot holds it: called once, on the device's thread.
  struct Job {
    void (*run)(void* context) noexcept = nullptr;
    void* context = nullptr;
    std::atomic<bool> done{false};
  };

  // The device's thread, at the start of a period: takes the change handed over, if any, runs
  // it once whatever must come before it has run, and lets its changer go on (Release) once
  // what the change did is published.
  Job* Take() noexcept;
  static void Release(Job& job) noexcept;

  // Any other thread: hands `job` over and waits until the device's thread has run it (true),
  // or until `patience` has passed without the device's thread taking it (false: the job is
  // taken back, unrun, and the device's thread never sees it).
  bool HandOver(Job& job, std::chrono::milliseconds patience) noexcept;

 private:
  std::atomic<Job*> waiting_{nullptr};
};

}  // namespace tamboro
