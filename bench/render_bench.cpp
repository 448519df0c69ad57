// RenderBlock of one 1200-frame block with 0, 9, 32 and 128 voices sounding (a mix of mono and
// stereo samples, at the output rate and resampled), with the effects off, with the delay, and
// with every effect on. A block plays for 1200 / 44100 s = 27.2 ms. Then the engine's render
// callback, as a device calls it, for periods of 64, 128 and 1200 frames (1.45, 2.9 and
// 27.2 ms). Each result is labelled with the version of the voice loops in use;
// TAMBORO_SIMD=sse2|avx2|fma|avx512 chooses another.

#include <benchmark/benchmark.h>

#include <cmath>

#include "../tests/unit/render_fixture.h"
#include "commands/AudioEngine.h"
#include "engine/InstructionSet.h"

namespace tamboro {
namespace {

enum Effects { kDry = 0, kDelay = 1, kAll = 2 };

constexpr int kSampleFrames = 441000;  // ten seconds: voices outlast many blocks

std::vector<int16_t> Noise(int frames, int channels, uint32_t seed) {
  std::vector<int16_t> v(static_cast<size_t>(frames) * channels);
  for (auto& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<int16_t>(seed >> 16);
  }
  return v;
}

// Entries 1..4: mono 44100, stereo 44100, mono 22050, stereo 32000.
void LoadSamples(EngineState& s) {
  testing::SetSample(s, 1, Noise(kSampleFrames, 1, 1), false, 44100);
  testing::SetSample(s, 2, Noise(kSampleFrames, 2, 2), true, 44100);
  testing::SetSample(s, 3, Noise(kSampleFrames, 1, 3), false, 22050);
  testing::SetSample(s, 4, Noise(kSampleFrames, 2, 4), true, 32000);
}

void StartVoices(EngineState& s, int voices) {
  ClearVoices(s);
  for (int i = 0; i < voices; ++i) TriggerVoice(s, 1 + i % 4, 0.5 + (i % 5) * 0.1);
}

// An engine rendering blocks of `frames` with the given effects.
std::unique_ptr<EngineState> MakeBenchEngine(EngineHost& host, Effects effects, int frames = 1200) {
  auto s = testing::MakeEngine(host, 0);
  s->bufferSize = frames;
  LoadSamples(*s);
  s->song.delayOn = effects != kDry;
  if (effects == kAll) {
    s->song.overdriveOn = true;
    s->render.flangerLeft.Setup(70, 31, 0.79, s->sampleRate);
    s->render.flangerRight.Setup(70, 32, 0.79, s->sampleRate);
    s->render.flangerOn = true;
    StutterStart(*s, s->render.barLength, 128);
    s->render.stutterOn = true;
  }
  ResetTransport(*s, host);
  return s;
}

// Renders blocks (`render`) while the benchmark runs; `start` (re)starts the voices, before
// the first block and before the first voice ends. With every effect on, the reverse is armed
// again whenever it has played.
template <class Start, class Render>
void RenderBlocks(benchmark::State& bench, EngineState& s, Effects effects, Start start,
                  Render render) {
  bench.SetLabel(NameOf(ActiveInstructionSet()));
  start();
  int blocks = 0;
  for (auto _ : bench) {
    if (++blocks == 300) {
      bench.PauseTiming();
      start();
      blocks = 0;
      bench.ResumeTiming();
    }
    if (effects == kAll && !s.render.reverseActive && !s.render.reverseArmed) {
      bench.PauseTiming();
      ReversePrepare(s, s.render.barLength);
      s.render.reverseArmed = true;
      s.render.reverseReleased = true;
      bench.ResumeTiming();
    }
    render();
  }
}

template <class Start>
void RenderBlocks(benchmark::State& bench, EngineState& s, EngineHost& host, Effects effects,
                  Start start) {
  RenderBlocks(bench, s, effects, start, [&] {
    RenderBlock(s, host);
    benchmark::DoNotOptimize(s.render.mixBuffer.data());
  });
}

void BM_RenderBlock(benchmark::State& bench) {
  const int voices = static_cast<int>(bench.range(0));
  const auto effects = static_cast<Effects>(bench.range(1));
  SilentHost host;
  auto s = MakeBenchEngine(host, effects);
  RenderBlocks(bench, *s, host, effects, [&] { StartVoices(*s, voices); });
  int sounding = 0;
  for (const TVoice& v : s->render.voices) sounding += v.active;
  bench.counters["voices"] = sounding;
}

BENCHMARK(BM_RenderBlock)
    ->ArgNames({"voices", "effects"})
    ->ArgsProduct({{0, 9, 32, 128}, {kDry, kDelay, kAll}})
    ->Unit(benchmark::kMicrosecond);

// 128 voices of one kind of sample (the entries of LoadSamples), with the effects off or all
// on: what each kind of read costs per voice and frame.
void BM_VoiceKind(benchmark::State& bench) {
  const int entry = static_cast<int>(bench.range(0));
  const auto effects = static_cast<Effects>(bench.range(1));
  SilentHost host;
  auto s = MakeBenchEngine(host, effects);
  RenderBlocks(bench, *s, host, effects, [&] {
    ClearVoices(*s);
    for (int i = 0; i < kVoiceCount; ++i) TriggerVoice(*s, entry, 0.5 + (i % 5) * 0.1);
  });
  bench.counters["per_voice_frame"] = benchmark::Counter(
      1.0 * kVoiceCount * s->bufferSize,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_VoiceKind)
    ->ArgNames({"entry", "effects"})
    ->ArgsProduct({{1, 2, 3, 4}, {kDry, kAll}})
    ->Unit(benchmark::kMicrosecond);

// AudioEngine::Render for one period, as a device's callback calls it: the changes waiting for
// it (none here), the MIDI input's notes, the rendering and the copy to the device's buffer.
void BM_RenderCallback(benchmark::State& bench) {
  const int frames = static_cast<int>(bench.range(0));
  const int voices = static_cast<int>(bench.range(1));
  SilentHost host;
  AudioEngine engine(host, MakeBenchEngine(host, kAll, frames));
  std::vector<int16_t> out(2 * static_cast<size_t>(frames));
  EngineState& s = engine.state();
  RenderBlocks(bench, s, kAll, [&] { StartVoices(s, voices); }, [&] {
    engine.Render(out.data(), static_cast<uint32_t>(frames));
    benchmark::DoNotOptimize(out.data());
  });
  bench.counters["period_ms"] = 1000.0 * frames / s.sampleRate;
}

BENCHMARK(BM_RenderCallback)
    ->ArgNames({"frames", "voices"})
    ->ArgsProduct({{64, 128, 1200}, {0, 32, 128}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tamboro
