// Which device each TAMBORO_AUDIO value makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/AudioDeviceFactory.h"
#include "platform/TamboroError.h"

namespace tamboro {
namespace {

TEST(AudioDeviceFactory, EachValueMakesItsDevice) {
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
  // Name() gives the choice back, for a capture with its path; "capture:a:b" shows that a further
  // colon belongs to the path.
  for (const auto& [choice, name] : cases) EXPECT_EQ(CreateAudioDevice(choice)->Name(), name) << choice;
}

TEST(AudioDeviceFactory, AValueThatNamesNoDeviceIsRefused) {
  // Near misses: case and blanks count, and "capture:" has the prefix but no path.
  for (const std::string choice : {"capture:", "capture", "NULL", "pulseaudio", " null", "oss"}) {
    EXPECT_THROW(CreateAudioDevice(choice), TamboroError) << choice;
  }
}

// Puts the variable back after each test, so that neither the developer's setting nor a later test
// in the same process is disturbed.
class AudioDeviceEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* value = std::getenv("TAMBORO_AUDIO")) saved_ = value;
  }
  void TearDown() override {
    // The optional tells a variable that was unset from one that was set to an empty text.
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
  // Capturing starts before the call and ends right after it, so the text holds what the factory
  // wrote meanwhile. A single newline means a report of one line.
  testing::internal::CaptureStderr();
  const auto device = CreateAudioDeviceFromEnvironment();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(device->Name(), "auto");
  EXPECT_NE(err.find("TAMBORO_AUDIO=nul"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
}  // namespace tamboro
