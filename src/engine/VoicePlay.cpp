#include "engine/VoicePlay.h"

#include <algorithm>
#include <cmath>

#include "engine/Rounding.h"
#include "engine/SampleRate.h"
#include "engine/VoiceLoops.h"

namespace tamboro {

namespace {

// Where a read position falls: the interpolating read weighs frame hi = ceil(position)
// against frame lo = hi - 1 (at least 0) by f = frac(position), so a whole-number position
// reads the frame before it. Positions are never negative.
struct ReadPoint {
  int32_t hi;
  int32_t lo;
  double f;
};

inline ReadPoint ReadPointAt(double position) noexcept {
  const int32_t whole = static_cast<int32_t>(position);
  const double f = position - whole;
  const int32_t hi = whole + (f > 0 ? 1 : 0);
  return {hi, hi > 0 ? hi - 1 : 0, f};
}

// Step exactly 1: whole positions, frames copied, each value scaled.
void PlayExact(TVoice& voice, const int16_t* data, bool stereo, int32_t last, double gain,
               SliceSums sums, int frames) noexcept {
  const int32_t first = ReadPointAt(voice.position).hi;
  const int n = static_cast<int>(std::min<int64_t>(frames, int64_t{last} - first + 1));
  const int channels = stereo ? 2 : 1;
  ActiveVoiceLoops().scale(data + channels * first, channels * n, gain,
                           stereo ? sums.stereo : sums.mono);
  voice.position += n;
  if (voice.position > last) voice.active = false;
}

// Any interpolating read, frame by frame, each interpolation settled exactly.
void PlayInterpolated(TVoice& voice, const int16_t* data, bool stereo, int32_t last, double gain,
                      SliceSums sums, int frames) noexcept {
  const int channels = stereo ? 2 : 1;
  double position = voice.position;
  for (int j = 0; j < frames; ++j) {
    const ReadPoint p = ReadPointAt(position);
    for (int side = 0; side < channels; ++side) {
      const int32_t lo = data[channels * p.lo + side];
      const int32_t hi = data[channels * p.hi + side];
      const int32_t value = NearestProduct(NearestProductPlus(lo, p.f, hi - lo), gain);
      if (stereo)
        sums.stereo[2 * j + side] += value;
      else
        sums.mono[j] += value;
    }
    position += voice.step;
    if (position > last) {
      voice.active = false;
      break;
    }
  }
  voice.position = position;
}

constexpr int kMaxGridShift = 36;

bool GridReadOf(const TVoice& voice, int32_t last, int frames, GridRead& read) noexcept {
  const double unit = PowerOfTwo(kMaxGridShift);
  const double step = voice.step * unit;
  if (!(voice.step > 0) || !(step < 0x1p62) || step != std::floor(step)) return false;
  const int64_t fineStep = static_cast<int64_t>(step);
  const int shift = std::max(kMaxGridShift - __builtin_ctzll(fineStep), 0);
  const double scale = PowerOfTwo(shift);
  const double position = voice.position * scale;
  const double end = position + (frames + 1.0) * (voice.step * scale);
  if (!(voice.position >= 0) || !(end < 0x1p52) || position != std::floor(position)) return false;
  read.position = static_cast<int64_t>(position);
  read.step = static_cast<int64_t>(voice.step * scale);
  read.shift = shift;
  // The first frame whose following position passes last is the voice's final one.
  const int64_t lastUnits =
      last >= (int64_t{1} << (62 - shift)) ? (int64_t{1} << 62) : int64_t{last} << shift;
  const int64_t sounding = (lastUnits - read.position) / read.step + 1;
  read.ends = sounding <= frames;
  read.count = read.ends ? static_cast<int>(sounding) : frames;
  return true;
}

void EndGrid(TVoice& voice, const GridRead& read) noexcept {
  voice.position =
      static_cast<double>(read.position + read.count * read.step) * PowerOfTwo(-read.shift);
  if (read.ends) voice.active = false;
}

// The voice's next frames, as every voice plays them.
void PlayFrames(const EngineState& state, TVoice& voice, double gain, bool interpolateAlways,
                SliceSums sums, int frames) noexcept {
  const TSample& sample = state.kits->sampleBank[voice.sampleIndex];
  const int32_t last = LastFrame(sample);
  // A voice whose sample was replaced by a shorter one under it stops without a sound
  // rather than reading past the new data.
  if (last < 0 || ReadPointAt(voice.position).hi > last) {
    voice.active = false;
    return;
  }
  const int16_t* data = sample.data.get();
  const bool stereo = sample.stereo;
  if (!interpolateAlways && voice.step == 1.0) {
    PlayExact(voice, data, stereo, last, gain, sums, frames);
    return;
  }
  if (voice.position == 0 && frames > 0) {  // the first frame reads frame 0 alone
    PlayInterpolated(voice, data, stereo, last, gain, sums, 1);
    if (!voice.active || frames == 1) return;
    ++sums.mono;
    sums.stereo += 2;
    frames -= 1;
  }
  GridRead read;
  if (!GridReadOf(voice, last, frames, read)) {
    PlayInterpolated(voice, data, stereo, last, gain, sums, frames);
    return;
  }
  const VoiceLoops& loops = ActiveVoiceLoops();
  if (stereo)
    loops.stereoGrid(data, read, gain, sums.stereo);
  else
    loops.monoGrid(data, read, gain, sums.mono);
  EndGrid(voice, read);
}

// A choked voice: its frames as it would play them, each then scaled by what is left of a
// linear fade, (fadeLeft - j) / ChokeFadeFrames for its j-th frame, and rounded to the nearest
// integer (a tie to the even one) in integer arithmetic, so every version of the voice loops
// gives the same values. The voice ends with its fade, which is played in pieces of at most
// kChokeFadeFrames (the whole fade at 44100 Hz).
void PlayFading(const EngineState& state, TVoice& voice, double gain, bool interpolateAlways,
                SliceSums sums, int frames) noexcept {
  const int n = std::min(frames, voice.fadeLeft);
  const int64_t fade = ChokeFadeFrames(state.sampleRate);
  const int32_t fadeLeft = voice.fadeLeft;
  const bool stereo = state.kits->sampleBank[voice.sampleIndex].stereo;
  int32_t own[2 * kChokeFadeFrames];
  for (int done = 0; done < n && voice.active; done += kChokeFadeFrames) {
    const int m = std::min(kChokeFadeFrames, n - done);
    std::fill_n(own, stereo ? 2 * m : m, 0);
    PlayFrames(state, voice, gain, interpolateAlways, SliceSums{own, own}, m);
    for (int j = 0; j < m; ++j) {
      const int k = done + j;
      const int64_t weight = fadeLeft - k;
      if (stereo) {
        sums.stereo[2 * k] +=
            static_cast<int32_t>(NearestQuotient(int64_t{own[2 * j]} * weight, fade));
        sums.stereo[2 * k + 1] +=
            static_cast<int32_t>(NearestQuotient(int64_t{own[2 * j + 1]} * weight, fade));
      } else {
        sums.mono[k] += static_cast<int32_t>(NearestQuotient(int64_t{own[j]} * weight, fade));
      }
    }
  }
  voice.fadeLeft -= n;
  if (voice.fadeLeft == 0) voice.active = false;
}

}  // namespace

int32_t LastFrame(const TSample& sample) noexcept {
  if (!sample.data) return -1;
  return (sample.stereo ? sample.length / 2 : sample.length) - 1;
}

void PlayVoice(const EngineState& state, TVoice& voice, double gain, bool interpolateAlways,
               SliceSums sums, int frames) noexcept {
  if (voice.fadeLeft > 0) {
    PlayFading(state, voice, gain, interpolateAlways, sums, frames);
  } else {
    PlayFrames(state, voice, gain, interpolateAlways, sums, frames);
  }
}

}  // namespace tamboro
