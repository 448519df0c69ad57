#include "effects/Delay.h"

#include <algorithm>

#include "engine/Rounding.h"

namespace tamboro {

namespace {
constexpr int64_t kSampleRate = 44100;
constexpr int32_t kLengthWithoutTime = 192;
}  // namespace

void TDelay::Create() noexcept {
  length = 0;
  line.fill(0);
  writePos = 0;
  feedback = 0.0;
  loopStart = 0;
  loopEnd = 0;
}

void TDelay::SetTime(int tempo, int sixteenths, double newFeedback) noexcept {
  if (tempo <= 0) return;
  int64_t frames = kLengthWithoutTime;
  // The exact quotient sampleRate × 60 / 4 / tempo × sixteenths, so a tie rounds to even.
  if (sixteenths != 0) frames = NearestQuotient(kSampleRate * 60 / 4 * sixteenths, tempo);
  length = static_cast<int32_t>(std::clamp<int64_t>(frames, 0, kMaxLength));
  feedback = newFeedback;
  loopStart = 0;
  loopEnd = loopStart + length;
}

void TDelay::Process(int32_t* buffer, int count, double level) noexcept {
  for (int i = 0; i < count; ++i) {
    const int32_t in = NearestProduct(buffer[i], level);
    const int32_t d = line[writePos];
    line[writePos] = in + NearestProduct(d, feedback);
    if (++writePos >= loopEnd) writePos = loopStart;
    buffer[i] += d;
  }
}

void TDelay::Clear() noexcept { line.fill(0); }

}  // namespace tamboro
