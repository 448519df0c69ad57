// The null device: it refuses what it cannot play and keeps a sound card's pace.
#include <gtest/gtest.h>

#include <QObject>
#include <chrono>
#include <vector>

#include "platform/EnhWaveOut.h"
#include "platform/NullDevice.h"
#include "support/AudioTestSupport.h"

namespace tamboro {
namespace {

AudioFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
  AudioFormat f;
  f.channels = channels;
  f.samplesPerSec = rate;
  f.bitsPerSample = bits;
  f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.avgBytesPerSec = f.blockAlign * rate;
  return f;
}

TEST(NullDevice, RefusesWhatItCannotPlayAndSaysWhy) {
  test::EnsureCoreApplication();
  QObject target;
  struct Case {
    int deviceId;
    AudioFormat format;
    const char* reason;
  };
  AudioFormat badAlign = Pcm(2, 44100, 16);
  badAlign.blockAlign = 3;
  AudioFormat adpcm = Pcm(2, 44100, 16);
  adpcm.formatTag = 0x11;
  const Case cases[] = {
      {1, Pcm(2, 44100, 16), "no output device 1"},
      {0, Pcm(2, 44100, 8), "16-bit"},
      {0, adpcm, "16-bit"},
      {0, Pcm(0, 44100, 16), "0 channels"},
      {0, Pcm(9, 44100, 16), "9 channels"},
      {0, Pcm(2, 0, 16), "0 Hz"},
      {0, badAlign, "block alignment"},
  };
  for (const Case& c : cases) {
    NullDevice device;
    std::string reason;
    EXPECT_FALSE(device.Open(c.deviceId, c.format, &target, 1, reason));
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
  NullDevice device;
  std::string reason;
  EXPECT_TRUE(device.Open(kPreferredDevice, Pcm(1, 8000, 16), &target, 1, reason)) << reason;
  EXPECT_FALSE(device.Open(kPreferredDevice, Pcm(1, 8000, 16), &target, 2, reason));
  EXPECT_EQ(reason, "it is already open");
  device.Close();
  test::PumpPosted();
}

TEST(NullDevice, ReportsOneStereoOutput) {
  NullDevice device;
  ASSERT_TRUE(device.Capabilities(kPreferredDevice).has_value());
  EXPECT_EQ(device.Capabilities(0)->channels, 2);
  EXPECT_FALSE(device.Capabilities(1).has_value());
}

// The main window's cycle with equal blocks: three written at the start, one more per OnDone.
// Frames are due by the clock; the blocks fill them, and silence where the test's thread was
// late to write (a busy machine), so blocks + silence match the elapsed time.
TEST(NullDevice, DoneEventsKeepThePaceOfTheRate) {
  test::EnsureCoreApplication();
  constexpr int kBufferSize = 1200;
  constexpr double kRate = 44100;
  TEnhWaveOut out(std::make_unique<NullDevice>());
  out.setChannels(2);
  out.setSamples(44100);
  out.setSampleBits(16);
  std::vector<uint8_t> block(kBufferSize * 4, 0);
  int done = 0;
  out.OnDone = [&](TEnhWaveOut& w) {
    ++done;
    w.Write(block.data(), static_cast<int32_t>(block.size()));
  };

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  ASSERT_TRUE(out.Open());
  for (int i = 0; i < 3; ++i) out.Write(block.data(), static_cast<int32_t>(block.size()));
  test::PumpUntil([&] { return Clock::now() - start >= std::chrono::milliseconds(2500); },
                  std::chrono::seconds(5));
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  const int seen = done;
  const auto& device = static_cast<NullDevice&>(out.audioDevice());
  const double silent = static_cast<double>(device.SilentFrames());
  out.Close();

  EXPECT_NEAR(seen, (elapsed * kRate - silent) / kBufferSize, 2.0)
      << "over " << elapsed << " s with " << silent << " frames of silence";
}

}  // namespace
}  // namespace tamboro
