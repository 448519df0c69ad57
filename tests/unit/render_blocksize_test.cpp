// The same beat rendered with any block size gives the same samples, bit for bit.

#include <gtest/gtest.h>

#include <cmath>

#include "render_fixture.h"

namespace tamboro {
namespace {

using testing::MakeEngine;
using testing::SetSample;

std::vector<int16_t> Tone(int frames, int period, int amplitude, bool stereo) {
  std::vector<int16_t> v;
  for (int i = 0; i < frames; ++i) {
    const double decay = 1.0 - static_cast<double>(i) / frames;
    const auto x = static_cast<int16_t>(amplitude * decay * std::sin(2 * 3.14159 * i / period));
    v.push_back(x);
    if (stereo) v.push_back(static_cast<int16_t>(-x / 2 + (i % 7)));
  }
  return v;
}

// A two-bar Human beat with every kind of sample, the metronome, overdrive, delay, flanger,
// stutter and a reverse that starts and ends on its sixteenths, all set before the first block.
std::vector<int16_t> RenderBeat(int bufferSize, int frames) {
  SilentHost host;
  auto s = MakeEngine(host, 0);
  s->bufferSize = bufferSize;
  s->song.barCount = 2;
  s->song.metronomeOn = true;
  s->song.delayOn = true;
  s->song.overdriveOn = true;
  SetSample(*s, kMetronomeSample, Tone(900, 40, 12000, false));
  SetSample(*s, 1, Tone(4000, 23, 20000, false));                // mono 44100
  SetSample(*s, 2, Tone(3000, 57, 15000, true));                 // stereo 44100
  SetSample(*s, 3, Tone(2500, 31, 18000, false), false, 22050);  // mono, resampled
  SetSample(*s, 4, Tone(2000, 77, 25000, true), true, 32000);    // stereo, resampled
  for (int column = 0; column < 256; column += 3) {
    const int pad = 1 + (column * 7) % 4;
    s->song.beatGrid[pad - 1][column] = static_cast<uint8_t>(pad);
  }
  s->render.flangerLeft.Setup(70, 31, 0.79, s->sampleRate);
  s->render.flangerRight.Setup(70, 32, 0.79, s->sampleRate);
  s->render.flangerOn = true;
  StutterStart(*s, s->render.barLength, 128);
  s->render.stutterOn = true;
  ResetTransport(*s, host);
  ReversePrepare(*s, s->render.barLength);
  s->render.reverseArmed = true;
  s->render.reverseReleased = true;
  return testing::RenderInBlocks(*s, host, frames);
}

class BlockSize : public ::testing::TestWithParam<int> {};

TEST_P(BlockSize, RendersTheSameSamples) {
  const int frames = 3 * 105856 + 17;
  static const std::vector<int16_t> reference = RenderBeat(1200, frames);
  const std::vector<int16_t> out = RenderBeat(GetParam(), frames);
  ASSERT_EQ(out.size(), reference.size());
  int nonzero = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    ASSERT_EQ(out[i], reference[i]) << "value " << i << " with blocks of " << GetParam();
    nonzero += out[i] != 0;
  }
  EXPECT_GT(nonzero, static_cast<int>(out.size()) / 2);
}

// The same beat's bytes as every earlier build rendered them: a faster mixer, any version of
// its loops and a build without vector code must all give these.
TEST(BlockSize, RendersTheBytesOfEveryEarlierBuild) {
  const std::vector<int16_t> out = RenderBeat(1200, 3 * 105856 + 17);
  uint64_t hash = 14695981039346656037u;  // 64-bit FNV-1a over the little-endian values
  for (int16_t value : out) {
    for (int shift : {0, 8}) {
      hash ^= (static_cast<uint16_t>(value) >> shift) & 0xFF;
      hash *= 1099511628211u;
    }
  }
  EXPECT_EQ(hash, 17364652698597276296u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlockSize,
                         ::testing::Values(700, 1200, 4096, 701, 827, 997, 2049, 3331, 4095, 64,
                                           128, 129));

}  // namespace
}  // namespace tamboro
