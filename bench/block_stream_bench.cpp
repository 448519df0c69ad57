// The playing thread's cost: BlockStream::Render copying queued blocks into 256-frame periods,
// at full volume (a plain copy) and with the software volume applied.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QObject>
#include <memory>
#include <vector>

#include "platform/BlockStream.h"
#include "platform/RtAudioDevice.h"

namespace {

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "tamboro-bench";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
}

// One iteration plays one block of 1200 frames (the default block length) in periods.
void BM_BlockStreamRender(benchmark::State& state) {
  EnsureApplication();
  constexpr uint32_t kFrames = 1200;
  constexpr size_t kPeriodBytes = tamboro::RtAudioDevice::kPeriodFrames * 4;
  const uint32_t volume = state.range(0) != 0 ? 0xFFFFFFFFu : 0x80008000u;
  QObject target;  // receives the done notifications and drops them
  tamboro::BlockStream stream;
  stream.Open(&target, 1, 2);
  std::vector<tamboro::AudioBlock> blocks(8);
  for (tamboro::AudioBlock& block : blocks) {
    block.length = kFrames * 4;
    block.data = std::make_unique<uint8_t[]>(block.length);
    for (uint32_t i = 0; i < block.length; ++i) block.data[i] = static_cast<uint8_t>(i * 31);
  }
  std::vector<uint8_t> period(kPeriodBytes);
  size_t next = 0;
  size_t pending = 0;  // bytes queued and not yet rendered
  for (auto _ : state) {
    stream.Submit(blocks[next]);
    next = (next + 1) % blocks.size();
    pending += kFrames * 4;
    while (pending >= kPeriodBytes) {
      stream.Render(period.data(), period.size(), volume);
      benchmark::DoNotOptimize(period.data());
      pending -= kPeriodBytes;
    }
    if (next == 0) QCoreApplication::sendPostedEvents();
  }
  stream.Close();
  QCoreApplication::sendPostedEvents();
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_BlockStreamRender)->Arg(1)->Arg(0)->ArgName("fullVolume");

}  // namespace
