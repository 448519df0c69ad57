#include "effects/Delay.h"

#include <algorithm>

#include "engine/FramesAtRate.h"
#include "engine/Rounding.h"
#include "engine/VoiceLoops.h"

namespace tamboro {

int32_t TDelay::MaxLength(int32_t sampleRate) noexcept {
  return static_cast<int32_t>(FramesAtRate(kMaxLength, sampleRate));
}

void TDelay::Create(int32_t sampleRate) {
  length = 0;
  line.assign(static_cast<std::size_t>(MaxLength(sampleRate)) + 2, 0);
  writePos = 0;
  feedback = 0.0;
  loopStart = 0;
  loopEnd = 0;
}

void TDelay::SetTime(int tempo, int sixteenths, double newFeedback, int32_t sampleRate) noexcept {
  if (tempo <= 0) return;
  int64_t frames = FramesAtRate(kLengthWithoutTime, sampleRate);
  // A sixteenth lasts 60 / 4 / tempo seconds: the exact quotient, so a tie rounds to even.
  if (sixteenths != 0) frames = NearestQuotient(int64_t{sampleRate} * 15 * sixteenths, tempo);
  // The line always holds two frames beyond its circle.
  const int64_t longest = std::min<int64_t>(MaxLength(sampleRate), std::ssize(line) - 2);
  length = static_cast<int32_t>(std::clamp<int64_t>(frames, 0, longest));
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

void TDelay::Clear() noexcept { std::fill(line.begin(), line.end(), 0); }

}  // namespace tamboro
