// The null device: it refuses what it cannot play, asks for exactly its block each time, and
// keeps a sound card's pace, never running ahead of the clock.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/NullDevice.h"
#include "support/AudioTestSupport.h"

namespace tamboro {
namespace {

TEST(NullDevice, RefusesWhatItCannotPlayAndSaysWhy) {
  struct Case {
    uint32_t rate, block;
    const char* reason;
  };
  const Case cases[] = {
      {0, 1200, "0 Hz"}, {999, 1200, "999 Hz"}, {384001, 1200, "384001 Hz"}, {44100, 0, "0 frames"}};
  for (const Case& c : cases) {
    NullDevice device;
    std::string reason;
    EXPECT_FALSE(device.Open(c.rate, c.block, reason));
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_FALSE(device.IsOpen());
  }
  NullDevice device;
  std::string reason;
  EXPECT_TRUE(device.Open(8000, 64, reason)) << reason;
  EXPECT_FALSE(device.Open(8000, 64, reason));
  EXPECT_EQ(reason, "it is already open");
  device.Close();
  EXPECT_FALSE(device.IsOpen());
}

// Frames are due by the clock from the start: the device never asks for a frame before it is
// due, and asks for every one that is (late on a busy machine, but then all of them).
TEST(NullDevice, RendersItsBlockAtThePaceOfTheRate) {
  constexpr uint32_t kBlock = 1200;
  constexpr double kRate = 44100;
  NullDevice device;
  test::RampSource source;
  std::string reason;
  ASSERT_TRUE(device.Open(44100, kBlock, reason)) << reason;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  device.Start(source);
  constexpr double kSeconds = 2.5;
  const bool caughtUp = test::WaitUntil([&] {
    const double due = std::chrono::duration<double>(Clock::now() - start).count() * kRate;
    const uint64_t rendered = source.Frames();
    EXPECT_LE(static_cast<double>(rendered), due + kBlock) << "ahead of the clock";
    return rendered >= kSeconds * kRate;
  });
  device.Close();
  EXPECT_TRUE(caughtUp);
  EXPECT_EQ(source.SmallestCall(), kBlock);
  EXPECT_EQ(source.LargestCall(), kBlock);
  EXPECT_EQ(device.FramesPlayed(), source.Frames());
  const uint64_t afterClose = source.Calls();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(source.Calls(), afterClose) << "rendered after Close";
}

}  // namespace
}  // namespace tamboro
