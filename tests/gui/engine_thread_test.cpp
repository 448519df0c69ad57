// The audio cycle on its own thread: with a device that plays in real time (null) and blocks
// of 128 frames, the sound goes on while the GUI thread is stuck.

#include <chrono>
#include <fstream>
#include <thread>

#include "AppFixture.h"
#include "engine/EngineLock.h"
#include "platform/NullDevice.h"

namespace tamboro::testing {
namespace {

class EngineThreadTest : public AppTest {
 protected:
  std::string DeviceName() const override { return "null"; }
  void BeforeShow() override {
    std::ofstream(appDir() / "settings.ini") << "[Tamboro]\nbufferSize=128\nkeyboard=0\n";
  }
  NullDevice& nullDevice() { return static_cast<NullDevice&>(main().WaveOut().audioDevice()); }
  // Frames the loop has advanced since bar 0, tick 0.
  int64_t Position() {
    EngineLock lock;
    int64_t frames = 0;
    for (int t = 0; t < s().tickIndex; ++t) frames += s().tickLengths[t];
    return frames + s().tickLengths[s().tickIndex] - s().tickSamplesLeft +
           int64_t{s().barIndex} * s().barLength;
  }
};

TEST_F(EngineThreadTest, AGuiHandlerThatBlocksFor200MsMissesNoBlockAt128Frames) {
  ASSERT_EQ(s().bufferSize, 128);
  ASSERT_TRUE(main().WaveOut().IsOpen());
  // Past the start, where the short priming blocks leave the first periods part silent.
  QTest::qWait(300);
  const uint64_t silentBefore = nullDevice().SilentFrames();
  const int64_t before = Position();
  const auto start = std::chrono::steady_clock::now();
  bool blocked = false;
  QTimer::singleShot(0, &main(), [&blocked] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    blocked = true;
  });
  QTest::qWaitFor([&] { return blocked; });
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int64_t moved = Position() - before;
  if (moved < 0) moved += int64_t{s().barCount} * s().barLength;  // the loop came round

  // A starved machine (a sanitizer build with every core busy) may leave a short gap at any
  // moment; an engine thread that waited for the GUI thread leaves one as long as the wait,
  // less the blocks in flight. So a gap of half the wait or more is the program's fault.
  const int64_t gap = static_cast<int64_t>(nullDevice().SilentFrames() - silentBefore);
  EXPECT_LT(gap, static_cast<int64_t>(0.1 * 44100))
      << "the sound stopped while the GUI thread was blocked";
  // The loop moved on with the sound while the GUI thread slept (a bar is longer than this),
  // but for the frames of a gap, which the device played as silence.
  EXPECT_GT(moved + gap, static_cast<int64_t>(0.2 * 44100) - 3 * 128);
  EXPECT_LT(moved, static_cast<int64_t>(elapsed * 44100) + 4 * 128);
}

}  // namespace
}  // namespace tamboro::testing
