#pragma once
// Engines for the rendering tests: a started engine with samples built in memory, and helpers
// that render whole stretches of output.

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/Clock.h"
#include "engine/EngineHost.h"
#include "engine/EngineState.h"
#include "engine/Grooves.h"
#include "engine/Mixer.h"

namespace tamboro::testing {

// An engine as the start-up leaves it, with no samples, the metronome and delay off, the
// groove selected and the loop at bar 0, tick 0 (not yet stepped).
inline std::unique_ptr<EngineState> MakeEngine(EngineHost& host, int groove = 1) {
  auto s = std::make_unique<EngineState>();
  ResetToStart(*s);
  s->song.metronomeOn = false;
  s->song.delayOn = false;
  SelectGroove(*s, host, groove);
  return s;
}

// Puts `values` (interleaved when stereo) into sampleBank entry `index`.
inline void SetSample(EngineState& s, int index, const std::vector<int16_t>& values,
                      bool stereo = false, int fileRate = 44100) {
  TSample& sample = s.kits->sampleBank[index];
  sample.loaded = true;
  sample.length = static_cast<int32_t>(values.size());
  sample.fileRate = fileRate;
  sample.ratio = static_cast<float>(fileRate) / 44100.0f;
  sample.stereo = stereo;
  sample.data = std::make_unique<int16_t[]>(values.size());
  std::copy(values.begin(), values.end(), sample.data.get());
}

// 1, 2, … n: every frame tells where it came from.
inline std::vector<int16_t> Ramp(int n, int first = 1) {
  std::vector<int16_t> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<int16_t>(first + i);
  return v;
}

// Renders blocks until at least `frames` frames exist; returns exactly `frames` interleaved
// frames.
inline std::vector<int16_t> RenderInBlocks(EngineState& s, EngineHost& host, int frames) {
  std::vector<int16_t> out;
  out.reserve(2 * (frames + s.bufferSize));
  while (static_cast<int>(out.size()) < 2 * frames) {
    RenderBlock(s, host);
    out.insert(out.end(), s.render.mixBuffer.begin(),
               s.render.mixBuffer.begin() + 2 * s.bufferSize);
  }
  out.resize(2 * frames);
  return out;
}

// Mixes `frames` frames (in slices of at most 4096) straight through MixSlice, without the
// clock; returns them interleaved.
inline std::vector<int16_t> MixFrames(EngineState& s, int frames) {
  std::vector<int16_t> out;
  while (frames > 0) {
    const int n = std::min(frames, kMaxBufferSize);
    MixSlice(s, n, 0);
    out.insert(out.end(), s.render.mixBuffer.begin(), s.render.mixBuffer.begin() + 2 * n);
    frames -= n;
  }
  return out;
}

// nearest(a + x × y) of the exact value, worked out in 113-bit arithmetic: a reference that
// shares nothing with the engine's own rounding (exact while the value needs at most 113 bits,
// as every integer times a double of the mixer does).
inline int64_t ExactNearest(int64_t a, double x, double y) {
  const __float128 v =
      static_cast<__float128>(a) + static_cast<__float128>(x) * static_cast<__float128>(y);
  auto floor = static_cast<__int128>(v);
  __float128 fraction = v - static_cast<__float128>(floor);
  if (fraction < 0) {
    floor -= 1;
    fraction += 1;
  }
  const __float128 half = 0.5;
  if (fraction > half || (fraction == half && (floor & 1) != 0)) floor += 1;
  return static_cast<int64_t>(floor);
}

inline int16_t Left(const std::vector<int16_t>& out, int frame) { return out[2 * frame]; }
inline int16_t Right(const std::vector<int16_t>& out, int frame) { return out[2 * frame + 1]; }

}  // namespace tamboro::testing
