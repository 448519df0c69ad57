// A device that plays at a rate of its own (a JACK server at 48000 or 96000 Hz): the window
// plays the engine at that rate, so a bar lasts as long in seconds and a sample as long as it
// was recorded.
#include "AppFixture.h"

namespace tamboro::testing {
namespace {

class DeviceRate : public AppTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  void BeforeShow() override { device().SetServerRate(GetParam()); }
};

TEST_P(DeviceRate, TheEnginePlaysAtTheDevicesRate) {
  const double scale = GetParam() / 44100.0;
  EXPECT_EQ(s().sampleRate, static_cast<int32_t>(GetParam()));
  // The start's bar: 105856 frames at 44100 Hz, 2.4 s.
  EXPECT_NEAR(s().render.barLength, 105856 * scale, 105856 * scale / 1000);

  // A pad's sample of the test kit: 400 frames recorded at 44100 Hz.
  s().song.metronomeOn = false;
  s().song.delayOn = false;
  ClearVoices(s());
  ASSERT_TRUE(Silent(device().Pull()));
  Hit(Qt::Key_A);
  int sounding = 0;
  for (int period = 0; period < 2; ++period) {
    const std::vector<int16_t> heard = device().Pull();
    for (size_t i = 0; i < heard.size(); i += 2) sounding += heard[i] != 0;
  }
  EXPECT_NEAR(sounding, 400 * scale, 2);
}

INSTANTIATE_TEST_SUITE_P(Rates, DeviceRate, ::testing::Values(44100u, 48000u, 96000u));

}  // namespace
}  // namespace tamboro::testing
