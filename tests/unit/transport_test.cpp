// The transport: the frame position counts what rolled, a stopped loop stays where it is while
// what sounds rings out and rolls on from there, a relocation plays the loop from the tick it
// names, and a real tempo measures the ticks while the beat keeps its nearest integer tempo.

#include <gtest/gtest.h>

#include <vector>

#include "engine/Clock.h"
#include "engine/Grooves.h"
#include "engine/Mixer.h"
#include "engine/Recording.h"
#include "render_fixture.h"

namespace tamboro {
namespace {

using testing::MakeEngine;
using testing::SetSample;

constexpr int kTickFrames = 827;  // at tempo 100 and 44100 Hz, without swing
constexpr int kBarFrames = 128 * kTickFrames;

class TransportTest : public ::testing::Test {
 protected:
  // Two bars of short hits (each over before the next), on pads 1 and 2.
  void SetUp() override {
    s->song.barCount = 2;
    SetSample(*s, 1, testing::Ramp(200, 100));
    SetSample(*s, 2, testing::Ramp(200, -3000));
    for (int column = 0; column < 2 * 128; column += 8) {
      const int pad = column % 16 == 0 ? 1 : 2;
      s->song.beatGrid[pad - 1][column] = static_cast<uint8_t>(pad);
    }
    ResetTransport(*s, host);
  }
  // `frames` frames in calls of `cut` frames.
  std::vector<int16_t> Render(int frames, int cut = 300) {
    std::vector<int16_t> out;
    while (frames > 0) {
      const int n = std::min(frames, cut);
      RenderFrames(*s, host, n);
      out.insert(out.end(), s->render.mixBuffer.begin(), s->render.mixBuffer.begin() + 2 * n);
      frames -= n;
    }
    return out;
  }
  SilentHost host;
  std::unique_ptr<EngineState> s = MakeEngine(host);
};

TEST_F(TransportTest, TheFramePositionCountsEveryFrameRolledAndARewindStartsItAgain) {
  for (const int cut : {1, 127, 1200, 4096}) {
    ResetTransport(*s, host);
    EXPECT_EQ(s->render.transport.frame, 0u);
    Render(3 * kBarFrames + 5000, cut);
    EXPECT_EQ(s->render.transport.frame, uint64_t{3} * kBarFrames + 5000) << cut;
    // The musical position is the loop's: bar 1 of the two, 5000 frames into it.
    EXPECT_EQ(s->render.transport.bar, 1) << cut;
    EXPECT_EQ(s->render.transport.tick, 5000 / kTickFrames) << cut;
  }
}

// Stopped in the middle of a hit, the hit rings out and nothing else sounds; rolling again,
// the loop goes on exactly as if it had never stopped.
TEST_F(TransportTest, AStoppedLoopStaysWhereItIsAndRollsOnFromThere) {
  const int before = 8 * kTickFrames + 50;  // 50 frames into the hit of tick 8
  const std::vector<int16_t> whole = Render(before + kBarFrames);

  ResetTransport(*s, host);
  std::vector<int16_t> played = Render(before);
  StopTransport(*s);
  const Transport stoppedAt = s->render.transport;
  const std::vector<int16_t> stopped = Render(3 * kBarFrames);
  EXPECT_EQ(s->render.transport.frame, stoppedAt.frame);
  EXPECT_EQ(s->render.transport.bar, stoppedAt.bar);
  EXPECT_EQ(s->render.transport.tick, stoppedAt.tick);
  EXPECT_EQ(s->render.transport.tickFramesLeft, stoppedAt.tickFramesLeft);
  // The hit's last 150 frames ring out, then silence.
  for (int f = 0; f < 150; ++f) ASSERT_EQ(stopped[2 * f], whole[2 * (before + f)]) << f;
  for (size_t v = 2 * 150; v < stopped.size(); ++v) ASSERT_EQ(stopped[v], 0) << v / 2;

  StartTransport(*s);
  const std::vector<int16_t> after = Render(kBarFrames);
  played.insert(played.end(), after.begin(), after.end());
  // The frames of the ringing hit are where the stop put them; the rest is the loop as heard.
  for (size_t v = 2 * (before + 150); v < whole.size(); ++v)
    ASSERT_EQ(played[v], whole[v]) << v / 2;
}

// A relocation plays the loop from the tick it names, as the loop would have come there.
TEST_F(TransportTest, ALocatePlaysTheLoopFromTheTickItNames) {
  struct Case {
    int bar, tick;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{1, 37}, Case{0, 127}, Case{3, 16}}) {
    const int bar = c.bar % 2;
    const int at = bar * kBarFrames + c.tick * kTickFrames;
    ClearVoices(*s);
    ResetTransport(*s, host);
    const std::vector<int16_t> whole = Render(at + kBarFrames);
    ResetTransport(*s, host);
    Render(20000);  // anywhere else first, silent before the jump
    for (int f = 0; f < 4 * kTickFrames; ++f) RenderFrames(*s, host, 1);
    ClearVoices(*s);
    LocateTransport(*s, host, c.bar, c.tick);
    EXPECT_EQ(s->render.transport.frame, static_cast<uint64_t>(at)) << c.bar << "/" << c.tick;
    EXPECT_EQ(s->render.transport.bar, bar);
    EXPECT_EQ(s->render.transport.tick, c.tick);
    const std::vector<int16_t> located = Render(kBarFrames);
    for (int v = 0; v < 2 * kBarFrames; ++v)
      ASSERT_EQ(located[v], whole[2 * at + v]) << c.bar << "/" << c.tick << " frame " << v / 2;
  }
}

TEST(RealTempo, MeasuresTheTicksWhileTheBeatKeepsTheNearestIntegerTempo) {
  SilentHost host;
  auto s = MakeEngine(host);  // a groove without swing
  // 44100 × 15 / 120.5 = 5489.6 frames a sixteenth; at 121 it would be 5466.9.
  ASSERT_TRUE(SetRealTempo(*s, host, 120.5));
  EXPECT_EQ(s->song.tempo, 121);
  EXPECT_EQ(s->render.transport.bpm, 120.5);
  EXPECT_EQ(s->render.tickLengths[0], 686);  // 5490 / 8
  // A change of the integer tempo (a key, a beat) takes the transport with it.
  StepTempo(*s, host, 1);
  EXPECT_EQ(s->render.transport.bpm, 122.0);
  const int32_t at122 = s->render.tickLengths[0];
  SelectGroove(*s, host, s->song.grooveIndex);
  EXPECT_EQ(s->render.tickLengths[0], at122);
  // A real tempo that is an integer measures as that integer tempo does, to the frame.
  auto integer = MakeEngine(host);
  integer->song.tempo = 97;
  ComputeTickLengths(*integer, host);
  ASSERT_TRUE(SetRealTempo(*s, host, 97.0));
  EXPECT_EQ(s->render.tickLengths, integer->render.tickLengths);
  EXPECT_EQ(s->render.barLength, integer->render.barLength);
  for (const double refused : {0.0, -5.0, 19.9, 1000.0}) {
    EXPECT_FALSE(SetRealTempo(*s, host, refused)) << refused;
    EXPECT_EQ(s->song.tempo, 97);
  }
}

}  // namespace
}  // namespace tamboro
