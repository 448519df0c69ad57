#include "effects/Delay.h"

#include <algorithm>

#include "engine/Rounding.h"
#include "engine/VoiceLoops.h"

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
  const VoiceLoops& loops = ActiveVoiceLoops();
  while (count > 0) {
    // Up to the end of the circle no slot is read after it was written, so the run goes in one
    // call (one slot at a time when the circle is empty or the position lies beyond it).
    const int run = std::min(count, std::max(loopEnd - writePos, 1));
    loops.delay(buffer, line.data() + writePos, run, level, feedback);
    buffer += run;
    count -= run;
    writePos += run;
    if (writePos >= loopEnd) writePos = loopStart;
  }
}

void TDelay::Clear() noexcept { line.fill(0); }

}  // namespace tamboro
