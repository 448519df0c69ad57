#include "effects/Delay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "render_fixture.h"

namespace tamboro {
namespace {

using testing::Left;
using testing::MakeEngine;
using testing::Right;
using testing::SetSample;

// Delay lengths: 661500 × sixteenths / tempo frames.
constexpr int kTempoFor100 = 6615;  // one sixteenth is 100 frames
constexpr int kTempoFor60 = 11025;  // one sixteenth is 60 frames

std::unique_ptr<TDelay> MakeDelay(int tempo, int sixteenths, double feedback) {
  auto d = std::make_unique<TDelay>();
  d->Create(44100);
  d->SetTime(tempo, sixteenths, feedback, 44100);
  return d;
}

// Runs `frames` frames with `input` at the given frames through the delay, in slices of
// `slice` frames.
std::vector<int32_t> ProcessFrames(TDelay& d, int frames,
                                   std::vector<std::pair<int, int32_t>> input, double level = 0.3,
                                   int slice = 1000) {
  std::vector<int32_t> buffer(frames, 0);
  for (auto [at, value] : input) buffer[at] = value;
  for (int start = 0; start < frames; start += slice)
    d.Process(buffer.data() + start, std::min(slice, frames - start), level);
  return buffer;
}

struct TimeCase {
  int tempo;
  int sixteenths;
  int length;
};

class DelayTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(DelayTime, LengthInFrames) {
  const TimeCase c = GetParam();
  auto d = MakeDelay(c.tempo, c.sixteenths, 0.2);
  EXPECT_EQ(d->length, c.length);
  EXPECT_EQ(d->loopStart, 0);
  EXPECT_EQ(d->loopEnd, c.length);
  EXPECT_EQ(d->feedback, 0.2);
}

INSTANTIATE_TEST_SUITE_P(Table, DelayTime,
                         ::testing::Values(TimeCase{100, 3, 19845}, TimeCase{100, 5, 33075},
                                           TimeCase{50, 5, 65535}, TimeCase{50, 3, 39690},
                                           TimeCase{100, 0, 192}, TimeCase{500, 1, 1323},
                                           TimeCase{60000, 1, 11},
                                           // 661500 / 8 = 82687.5, held to the line
                                           TimeCase{8, 1, 65535},
                                           // 661500 × 3 / 40 = 49612.5: tie to even
                                           TimeCase{40, 3, 49612}));

TEST(Delay, CreateGivesASilentLineWithoutTime) {
  TDelay d;
  std::fill(d.line.begin(), d.line.end(), 7);
  d.writePos = 9;
  d.Create(44100);
  EXPECT_EQ(d.length, 0);
  EXPECT_EQ(d.loopEnd, 0);
  EXPECT_EQ(d.writePos, 0);
  EXPECT_EQ(d.feedback, 0.0);
  EXPECT_EQ(std::ssize(d.line), TDelay::kLineSize);
  for (int32_t v : d.line) ASSERT_EQ(v, 0);
}

TEST(Delay, TempoOfZeroKeepsTheTime) {
  auto d = MakeDelay(100, 5, 0.2);
  d->SetTime(0, 3, 0.5, 44100);
  EXPECT_EQ(d->length, 33075);
  EXPECT_EQ(d->feedback, 0.2);
}

TEST(Delay, ClickComesBackAtAThirdThenEachTimeAFifth) {
  auto d = MakeDelay(kTempoFor100, 1, 0.2);
  const auto out = ProcessFrames(*d, 450, {{0, 10000}}, 0.3, 37);
  for (int i = 0; i < 450; ++i) {
    int32_t want = 0;
    if (i == 0) want = 10000;
    if (i == 100) want = 3000;
    if (i == 200) want = 600;
    if (i == 300) want = 120;
    if (i == 400) want = 24;
    ASSERT_EQ(out[i], want) << i;
  }
}

// 5 × 0.3 is 1.4999… exactly (0.3 is a double a little below 0.3): the send is 1, not 2.
TEST(Delay, SendRoundsTheExactProduct) {
  auto d = MakeDelay(kTempoFor100, 1, 0.0);
  const auto out = ProcessFrames(*d, 101, {{0, 5}});
  EXPECT_EQ(out[100], 1);
  // And the feedback: 5 × 0.3 → 1.5 exactly as a double product, rounded down likewise.
  auto f = MakeDelay(kTempoFor100, 1, 0.3);
  f->line[0] = 5;
  const auto echo = ProcessFrames(*f, 101, {});
  EXPECT_EQ(echo[0], 5);
  EXPECT_EQ(echo[100], 1);
}

TEST(Delay, ClearSilencesTheLineAndKeepsPositionAndTime) {
  auto d = MakeDelay(kTempoFor100, 1, 0.2);
  ProcessFrames(*d, 30, {{0, 10000}});
  d->Clear();
  EXPECT_EQ(d->writePos, 30);
  EXPECT_EQ(d->length, 100);
  EXPECT_EQ(d->feedback, 0.2);
  const auto out = ProcessFrames(*d, 300, {});
  for (int32_t v : out) ASSERT_EQ(v, 0);
}

// A shorter time keeps the line: the click written at position 0 comes back as soon as the
// write position wraps at the new end.
TEST(Delay, NewTimeKeepsTheEchoesInTheLine) {
  auto d = MakeDelay(kTempoFor100, 1, 0.0);
  ProcessFrames(*d, 50, {{0, 10000}});
  d->SetTime(kTempoFor60, 1, 0.0, 44100);
  EXPECT_EQ(d->writePos, 50);
  const auto out = ProcessFrames(*d, 20, {});
  for (int i = 0; i < 20; ++i) ASSERT_EQ(out[i], i == 10 ? 3000 : 0) << i;
}

// A write position beyond a shortened circle is used once more, then wraps to the start.
TEST(Delay, WritePositionBeyondTheNewEndWrapsAfterOneStep) {
  auto d = MakeDelay(kTempoFor100, 1, 0.0);
  ProcessFrames(*d, 80, {});
  d->SetTime(kTempoFor60, 1, 0.0, 44100);
  ProcessFrames(*d, 1, {{0, 1000}});
  EXPECT_EQ(d->line[80], 300);
  EXPECT_EQ(d->writePos, 0);
}

// Through the whole engine at tempo 100: five sixteenths on the left, three on the right.
TEST(Delay, EngineEchoesFiveSixteenthsLeftAndThreeRight) {
  SilentHost host;
  auto s = MakeEngine(host);
  s->song.delayOn = true;
  SetSample(*s, 1, {10000, 0, 0, -10000}, true);
  TriggerVoice(*s, 1, 1.0 / 0.7);
  ResetTransport(*s, host);
  const auto out = testing::RenderInBlocks(*s, host, 80000);
  for (int j = 0; j < 80000; ++j) {
    int want = 0;
    if (j == 0) want = 10000;
    if (j == 33075) want = 3000;
    if (j == 66150) want = 600;
    ASSERT_EQ(Left(out, j), want) << j;
    want = 0;
    if (j == 1) want = -10000;
    if (j == 1 + 19845) want = -3000;
    if (j == 1 + 2 * 19845) want = -600;
    if (j == 1 + 3 * 19845) want = -120;
    if (j == 1 + 4 * 19845) want = -24;
    ASSERT_EQ(Right(out, j), want) << j;
  }
}

TEST(Delay, EngineWithTheDelayOffPassesTheDrySignal) {
  SilentHost host;
  auto s = MakeEngine(host);
  SetSample(*s, 1, {10000});
  // Stale echoes are not heard while off.
  std::fill(s->render.delayLeft.line.begin(), s->render.delayLeft.line.end(), 1234);
  TriggerVoice(*s, 1, 1.0 / 0.7);
  ResetTransport(*s, host);
  std::fill(s->render.delayLeft.line.begin(), s->render.delayLeft.line.end(), 1234);
  const auto out = testing::RenderInBlocks(*s, host, 40000);
  for (int j = 0; j < 40000; ++j) ASSERT_EQ(Left(out, j), j == 0 ? 10000 : 0) << j;
  EXPECT_EQ(s->render.delayLeft.writePos, 0);  // the line did not advance
}

}  // namespace
}  // namespace tamboro
