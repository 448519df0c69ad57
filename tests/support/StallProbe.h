#pragma once
// Tells a stalled machine from a fault of the program in tests that play in real time. A probe
// thread runs at the priority of a device's playing thread (or, where the system refuses it, at
// the test's own, as the playing thread then runs too) and sleeps a millisecond at a time; a
// wake-up that comes more than kStallThreshold late means the machine ran no thread of that
// priority meanwhile, and is noted with its steady_clock time.
//
// A run that went wrong with underruns counted may be played again only when the probe saw the
// machine stall, during the run, for at least as long as a block lasts: a shorter stall cannot
// empty the output's queue, so underruns without one are the program's.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tamboro::test {

class StallProbe {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kTick{1};
  static constexpr std::chrono::milliseconds kStallThreshold{4};

  struct Stall {
    Clock::time_point at;    // when the late sleep began
    Clock::duration length;  // from then to the late wake-up
  };

  StallProbe();  // starts the probe thread
  ~StallProbe();
  StallProbe(const StallProbe&) = delete;
  StallProbe& operator=(const StallProbe&) = delete;

  // The longest stall that overlaps [from, to] (zero without one).
  Clock::duration Longest(Clock::time_point from, Clock::time_point to) const;

  // Whether the machine stalled within [from, to] for `frames` at `rate` or longer.
  bool StalledFor(int frames, int rate, Clock::time_point from, Clock::time_point to) const;

  // What the probe saw within [from, to], for a failure message.
  std::string Describe(Clock::time_point from, Clock::time_point to) const;

 private:
  void Run();
  std::vector<Stall> During(Clock::time_point from, Clock::time_point to) const;

  std::atomic<bool> stop_{false};
  std::atomic<bool> realtime_{false};
  mutable std::mutex mutex_;
  std::vector<Stall> stalls_;
  std::thread thread_;
};

}  // namespace tamboro::test
