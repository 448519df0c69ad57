// What the undo history adds to a change on the sound's path: a hit that records its step (one row
// kept), and the heaviest steps, CLEAR (every row kept) with its undo and redo.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/EngineHost.h"
#include "engine/EngineState.h"
#include "engine/Grooves.h"
#include "engine/Recording.h"

namespace {

std::unique_ptr<tamboro::EngineState> Loop(tamboro::EngineHost& host) {
  auto s = std::make_unique<tamboro::EngineState>();
  tamboro::ApplyStartValues(*s);
  tamboro::BuildGrooveTable(*s);
  tamboro::ClearGrid(*s);
  tamboro::SelectGroove(*s, host, 0);
  s->song.quantize = 0;
  return s;
}

// One iteration is one hit, erasing its pad's row in the bar.
void BM_HitRecordingItsStep(benchmark::State& state) {
  tamboro::SilentHost host;
  auto s = Loop(host);
  int tick = 0;
  for (auto _ : state) {
    s->render.transport.tick = tick = (tick + 1) % 128;
    s->render.barErasePending = true;
    benchmark::DoNotOptimize(tamboro::HitPad(*s, 1 + tick % tamboro::kPadCount, 0.5));
  }
}
BENCHMARK(BM_HitRecordingItsStep);

// One iteration is CLEAR, its undo and its redo.
void BM_ClearUndoRedo(benchmark::State& state) {
  tamboro::SilentHost host;
  auto s = Loop(host);
  for (auto _ : state) {
    tamboro::ClearBeat(*s);
    tamboro::Undo(*s, host);
    tamboro::Redo(*s, host);
    benchmark::DoNotOptimize(s->song.beatGrid);
  }
}
BENCHMARK(BM_ClearUndoRedo);

}  // namespace
