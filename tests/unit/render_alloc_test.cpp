// Rendering allocates nothing: this executable counts every allocation of the process.

#include <gtest/gtest.h>

#include "counted_allocations.h"
#include "render_fixture.h"

namespace tamboro {
namespace {

using testing::allocations;
using testing::MakeEngine;
using testing::SetSample;

TEST(RenderAllocation, CounterSeesAllocations) {
  const long before = allocations.load();
  auto p = std::make_unique<int[]>(3);
  EXPECT_GT(allocations.load(), before);
}

TEST(RenderAllocation, ManyBlocksWithEverythingOnAllocateNothing) {
  SilentHost host;
  auto s = MakeEngine(host, 2);
  s->song.metronomeOn = true;
  s->song.delayOn = true;
  s->song.overdriveOn = true;
  s->song.barCount = 4;
  SetSample(*s, kMetronomeSample, testing::Ramp(500));
  SetSample(*s, 1, testing::Ramp(3000));
  SetSample(*s, 2, testing::Ramp(3000), true);
  SetSample(*s, 3, testing::Ramp(3000), false, 22050);
  for (int column = 0; column < 512; column += 2)
    for (int row = 0; row < 3; ++row) s->song.beatGrid[row][column] = static_cast<uint8_t>(row + 1);
  s->render.flangerLeft.Setup(70, 31, 0.79, s->sampleRate);
  s->render.flangerRight.Setup(70, 32, 0.79, s->sampleRate);
  s->render.flangerOn = true;
  StutterStart(*s, s->render.barLength, 128);
  s->render.stutterOn = true;
  ResetTransport(*s, host);
  // The reverse's buffers are made on the key press, before rendering.
  ReversePrepare(*s, s->render.barLength);
  s->render.reverseArmed = true;

  const long before = allocations.load();
  int voicesSeen = 0;
  for (int block = 0; block < 2000; ++block) {
    if (block == 200) s->render.reverseReleased = true;
    RenderBlock(*s, host);
    for (const TVoice& v : s->render.voices) voicesSeen += v.active;
  }
  EXPECT_EQ(allocations.load(), before);
  EXPECT_GT(voicesSeen, 2000);
  EXPECT_FALSE(s->render.reverseActive);  // the reverse ran to its end inside the counted blocks
}

}  // namespace
}  // namespace tamboro
