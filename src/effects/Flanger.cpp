#include "effects/Flanger.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/FramesAtRate.h"
#include "engine/Rounding.h"
#include "engine/VoiceLoops.h"

namespace tamboro {

namespace {
constexpr double kRateDivisor = 2205.0;  // at 44100 Hz
constexpr double kPhaseWrap = 999.0;
constexpr double kWetScale = 0.75;
}  // namespace

void TFlanger::Create() noexcept {
  length = 0;
  line.fill(0.0);
  // Maps the sine to 0..1: entry 0 is 0.5, entry 250 is 1 and entry 750 is 0.
  for (int i = 0; i < kLfoSize; ++i)
    lfo[i] = (std::sin(2.0 * std::numbers::pi * i / kLfoSize) + 1.0) / 2.0;
  phase = 0.0;
  rate = 0.0;
  writePos = 0;
  feedback = 0.0;
  loopStart = 0;
  loopEnd = 0;
  ringLen = 0;
}

void TFlanger::Setup(int depth, int newRate, double newFeedback, int32_t sampleRate) noexcept {
  // nearest(depth × 1.5 × sampleRate / 44100) as one exact quotient.
  const int64_t frames = NearestQuotient(3 * int64_t{depth} * sampleRate, 2 * kFileSampleRate);
  const auto len = static_cast<int32_t>(std::clamp<int64_t>(frames, 0, kMaxLength));
  if (len != length) {
    length = len;
    ringLen = len + 1;
    loopStart = 0;
    loopEnd = loopStart + ringLen;
    writePos = loopEnd - 1;
    phase = 0.0;
  }
  feedback = newFeedback;
  // newRate × (44100 / 2205) / sampleRate: the one quotient newRate / 2205 at 44100 Hz.
  rate = newRate * (kFileSampleRate / kRateDivisor) / sampleRate;
  Clear();
}

void TFlanger::Process(int32_t* buffer, int count, double mix) noexcept {
  if (ringLen == 0) return;
  // The line runs frame by frame; the blend of each chunk's input with its swept signal then
  // runs as one vector loop.
  constexpr int kChunk = 256;
  double swept[kChunk];
  for (int done = 0; done < count; done += kChunk) {
    const int n = std::min(kChunk, count - done);
    // Sweep must read the chunk's dry input before blend overwrites it.
    Sweep(buffer + done, swept, n);
    ActiveVoiceLoops().blend(buffer + done, swept, n, 1.0 - mix, mix, kWetScale);
  }
}

void TFlanger::Sweep(const int32_t* buffer, double* swept, int count) noexcept {
  for (int i = 0; i < count; ++i) {
    const double x = buffer[i];
    const double d = lfo[static_cast<int>(RoundHalfEven(phase))] * length;
    // d is never negative (the sweep runs 0..1), so truncation is its floor.
    const auto below = static_cast<int32_t>(d);
    const double fraction = d - below;
    int32_t r = writePos - below - (fraction > 0 ? 1 : 0);  // writePos - ceil(d)
    // The first entry repeats the last, so the circle's period is ringLen - 1. With length 150,
    // writePos 1 and d 2.25, r goes from -2 to 148, and y lies three quarters of the way to entry
    // 149.
    if (r < loopStart) r += ringLen - 1;
    const double y = line[r] + (1.0 - fraction) * (line[r + 1] - line[r]);
    line[writePos] = feedback * y + x;
    if (++writePos >= loopEnd) {
      writePos = loopStart + 1;
      line[loopStart] = line[loopEnd - 1];
    }
    phase += rate;
    // Subtracting, rather than zeroing, keeps the fraction of a step.
    if (phase > kPhaseWrap) phase -= kPhaseWrap;
    swept[i] = y;
  }
}

void TFlanger::Clear() noexcept { line.fill(0.0); }

}  // namespace tamboro
