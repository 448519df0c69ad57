// Which device each TAMBORO_AUDIO value makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/AudioDeviceFactory.h"
#include "platform/TamboroError.h"

namespace tamboro {
namespace {

TEST(AudioDeviceFactory, EachValueMakesItsDevice) {
  // Everything after the first colon belongs to the capture path, so "capture:a:b" keeps its
  // second colon.
  const std::pair<std::string, std::string> cases[] = {
      {"", "auto"},
      {"auto", "auto"},
      {"pulse", "pulse"},
      {"alsa", "alsa"},
      {"jack", "jack"},
      {"null", "null"},
      {"manual", "manual"},
      {"capture:/tmp/out.wav", "capture:/tmp/out.wav"},
      {"capture:a:b", "capture:a:b"},
  };
  for (const auto& [choice, name] : cases) EXPECT_EQ(CreateAudioDevice(choice)->Name(), name) << choice;
}

// A device plays at most a block (and at most its usual period) at a time, and a server with a
// buffer of its own is asked for about two blocks of it.
TEST(AudioDeviceBuffering, PeriodAndBufferFollowTheBlock) {
  struct Case {
    uint32_t block, period, periods;
  };
  // The period is the block, capped at 256 frames, and the count is two blocks divided by the
  // period, rounded up: for 700, 1400 / 256 gives 6; for 1200, 2400 / 256 gives 10.
  const Case cases[] = {{128, 128, 2}, {129, 129, 2}, {256, 256, 2},
                        {700, 256, 6}, {1200, 256, 10}, {4096, 256, 32}};
  for (const Case& c : cases) {
    auto device = CreateAudioDevice("null");
    device->SetBlockFrames(c.block);
    EXPECT_EQ(device->PeriodFrames(), c.period) << c.block;
    EXPECT_EQ(device->BufferedPeriods(), c.periods) << c.block;
  }
}

TEST(AudioDeviceFactory, AValueThatNamesNoDeviceIsRefused) {
  // Names must match exactly, including case and blanks, and capture needs a path after its colon.
  for (const std::string choice : {"capture:", "capture", "NULL", "pulseaudio", " null", "oss"}) {
    EXPECT_THROW(CreateAudioDevice(choice), TamboroError) << choice;
  }
}

// The variable belongs to the whole process, so each test's change is undone for the tests that
// follow.
class AudioDeviceEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string, because a later setenv may invalidate the pointer from getenv.
    if (const char* value = std::getenv("TAMBORO_AUDIO")) saved_ = value;
  }
  void TearDown() override {
    // The optional tells an unset variable from one set to an empty string.
    if (saved_) {
      setenv("TAMBORO_AUDIO", saved_->c_str(), 1);
    } else {
      unsetenv("TAMBORO_AUDIO");
    }
  }
  std::optional<std::string> saved_;
};

TEST_F(AudioDeviceEnvironment, TheVariableChoosesTheDeviceAndUnsetMeansAuto) {
  setenv("TAMBORO_AUDIO", "null", 1);
  EXPECT_EQ(CreateAudioDeviceFromEnvironment()->Name(), "null");
  setenv("TAMBORO_AUDIO", "capture:x.wav", 1);
  EXPECT_EQ(CreateAudioDeviceFromEnvironment()->Name(), "capture:x.wav");
  unsetenv("TAMBORO_AUDIO");
  EXPECT_EQ(CreateAudioDeviceFromEnvironment()->Name(), "auto");
}

TEST_F(AudioDeviceEnvironment, AWrongValueIsReportedAndAutoIsUsed) {
  setenv("TAMBORO_AUDIO", "nul", 1);
  // Capturing starts before the call, since the report is written while the device is chosen.
  testing::internal::CaptureStderr();
  const auto device = CreateAudioDeviceFromEnvironment();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(device->Name(), "auto");
  EXPECT_NE(err.find("TAMBORO_AUDIO=nul"), std::string::npos) << err;
  // Exactly one newline means the report is a single line.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
}  // namespace tamboro
