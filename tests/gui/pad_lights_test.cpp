// Pads that light: a pad lights when the period that starts its sound is rendered, played by a
// key or replayed by the loop, and only that pad; the metronome lights no pad; a muted pad
// lights nothing.

#include <QImage>

#include "AppFixture.h"

namespace tamboro::testing {
namespace {

class PadLights : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    s().song.metronomeOn = false;
    s().song.delayOn = false;
    s().song.quantize = 0;
    ClearVoices(s());
    Play(4);
    ShowLamps();
  }
  // The mean brightness of the window's picture over each pad.
  std::array<double, kPadCount> PadBrightness() {
    const QImage shot = main().grab().toImage();
    std::array<double, kPadCount> brightness{};
    const char* const names[] = {"q_on", "w_on", "e_on", "a_on", "s_on",
                                 "d_on", "z_on", "x_on", "c_on"};
    for (int p = 0; p < kPadCount; ++p) {
      QWidget* pad = Component(names[p]);
      const QRect place(pad->mapTo(&main(), QPoint(0, 0)) * shot.devicePixelRatio(),
                        pad->size() * shot.devicePixelRatio());
      double sum = 0;
      for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x) sum += qGray(shot.pixel(x, y));
      brightness[p] = sum / (place.width() * place.height());
    }
    return brightness;
  }
  std::vector<int> LitPads() {
    std::vector<int> pads;
    const char* const names[] = {"q_lit", "w_lit", "e_lit", "a_lit", "s_lit",
                                 "d_lit", "z_lit", "x_lit", "c_lit"};
    for (int p = 0; p < kPadCount; ++p)
      if (Visible(names[p])) pads.push_back(p + 1);
    return pads;
  }
};

TEST_F(PadLights, TheKickLightsItsPadAloneInTheWindowsPicture) {
  ASSERT_TRUE(LitPads().empty());
  const auto dark = PadBrightness();
  Hit(Qt::Key_Z);  // pad 7, the kick's place
  Play(1);
  ShowLamps();
  EXPECT_EQ(LitPads(), std::vector<int>{7});
  const auto lit = PadBrightness();
  for (int p = 0; p < kPadCount; ++p) {
    if (p == 6)
      EXPECT_GT(lit[p], dark[p] + 10) << "pad 7 looks lit";
    else
      EXPECT_EQ(lit[p], dark[p]) << "pad " << p + 1 << " looks as it did";
  }
}

// The loop's replay of the hit lights the pad in the period that replays it, and no period
// between lights anything.
TEST_F(PadLights, TheLoopsReplayLightsThePadWithThePeriodThatSoundsIt) {
  s().render.transport.tick = 10;
  Hit(Qt::Key_Z);
  Play(1);
  ASSERT_EQ(main().engine().TakePadsSounded(), 1u << 6);
  const int column = Hits(7).front();
  int replayed = 0;
  for (int period = 0; period < 200 && replayed == 0; ++period) {
    const int tickBefore = s().render.transport.tick;
    const int barBefore = s().render.transport.bar;
    Play(1);
    const uint16_t sounded = main().engine().TakePadsSounded();
    const bool crossed = barBefore * 128 + tickBefore < column &&
                         s().render.transport.bar * 128 + s().render.transport.tick >= column;
    if (sounded != 0) {
      EXPECT_EQ(sounded, 1u << 6) << "period " << period;
      EXPECT_TRUE(crossed || s().render.transport.tick < tickBefore) << "period " << period;
      ++replayed;
    }
  }
  EXPECT_EQ(replayed, 1) << "the replay lit the pad once";
}

TEST_F(PadLights, TheMetronomeAndAMutedPadLightNoPad) {
  s().song.metronomeOn = true;
  Hit(Qt::Key_X, Qt::ShiftModifier);  // pad 8 muted
  s().song.beatGrid[7][s().render.transport.tick + 1] = 8;
  Play(90);  // a whole bar at tempo 100: every beat clicks
  ShowLamps();
  EXPECT_TRUE(LitPads().empty());
}

}  // namespace
}  // namespace tamboro::testing
