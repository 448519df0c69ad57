/*
 * Measures how late short sleeps wake up and keeps those that overran the threshold. The probe
 * thread appends them under mutex_; During copies the overlapping ones out under the same lock,
 * and the other queries build on that copy.
 */
#include "support/StallProbe.h"

#include <algorithm>
#include <cstdio>

#include "platform/AudioDevice.h"
#include "platform/RealtimePriority.h"

namespace tamboro::test {

// thread_ is the last member declared, so the flags, mutex and list that Run uses exist before it
// starts.
StallProbe::StallProbe() : thread_([this] { Run(); }) {}

StallProbe::~StallProbe() {
  stop_ = true;
  thread_.join();
}

void StallProbe::Run() {
  // Where refused, the thread keeps the scheduling it inherited from the test's thread.
  realtime_ = RequestRealtimePriority(nullptr, kPlayingThreadPriority);
  while (!stop_) {
    const Clock::time_point before = Clock::now();
    std::this_thread::sleep_for(kTick);
    const Clock::duration slept = Clock::now() - before;
    // A sleep of 5.5 ms is 4.5 ms late and is noted with its full 5.5 ms; one of exactly 5 ms is
    // not.
    if (slept - kTick > kStallThreshold) {
      const std::lock_guard lock(mutex_);
      stalls_.push_back({before, slept});
    }
  }
}

std::vector<StallProbe::Stall> StallProbe::During(Clock::time_point from,
                                                  Clock::time_point to) const {
  const std::lock_guard lock(mutex_);
  std::vector<Stall> during;
  for (const Stall& stall : stalls_) {
    if (stall.at <= to && stall.at + stall.length >= from) during.push_back(stall);
  }
  return during;
}

StallProbe::Clock::duration StallProbe::Longest(Clock::time_point from,
                                                Clock::time_point to) const {
  Clock::duration longest{};
  for (const Stall& stall : During(from, to)) longest = std::max(longest, stall.length);
  return longest;
}

bool StallProbe::StalledFor(int frames, int rate, Clock::time_point from,
                            Clock::time_point to) const {
  // Multiplying avoids a rounded division: 480 frames at 48000 need 10 ms, as 10 ms * 48000 = 480
  // s.
  return Longest(from, to) * rate >= std::chrono::seconds(frames);
}

std::string StallProbe::Describe(Clock::time_point from, Clock::time_point to) const {
  const double longest = std::chrono::duration<double, std::milli>(Longest(from, to)).count();
  char text[200];
  std::snprintf(text, sizeof text,
                "the stall probe (%s) saw the machine stall for %.1f ms at most during the run "
                "(%zu wake-ups more than %lld ms late)",
                realtime_ ? "real-time" : "at normal priority", longest, During(from, to).size(),
                static_cast<long long>(kStallThreshold.count()));
  return text;
}

}  // namespace tamboro::test
