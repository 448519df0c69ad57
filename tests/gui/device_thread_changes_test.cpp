// The window over a device that renders on a thread of its own (the null device, paced as a
// card at 128 frames): keys and clicks change the state through the device's thread, in the
// order they came, and the panel shows what they did. The test reads the state only through
// changes, as the window does.

#include <QCoreApplication>
#include <chrono>
#include <fstream>
#include <thread>

#include "AppFixture.h"
#include "app/TLabel.h"

namespace tamboro::testing {
namespace {

class DeviceThreadChanges : public AppTest {
 protected:
  std::string DeviceName() const override { return "null"; }
  void BeforeShow() override {
    std::ofstream(appDir() / "settings.ini") << "[Tamboro]\nbufferSize=128\nkeyboard=0\n";
  }
  // Handles events until `done` holds, for at most 10 s.
  template <typename Done>
  bool Until(Done&& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // Reads the state as the window does, in a change.
  template <typename Reading>
  auto Read(Reading&& reading) {
    return main().engine().Change(reading);
  }
};

TEST_F(DeviceThreadChanges, KeysAndClicksChangeTheStateThroughTheDevicesThread) {
  ASSERT_TRUE(main().device().RendersOnItsOwnThread());
  ASSERT_TRUE(Until([&] { return main().engine().FramesRendered() > 0; })) << "nothing renders";
  const int tempo = Read([&] { return s().song.tempo; });

  // Posted: the keys return at once; the label follows once the device's thread ran them.
  for (int step = 0; step < 5; ++step) Hit(Qt::Key_Period);
  auto* label = Component<TLabel>("tempolabel");
  ASSERT_TRUE(Until([&] { return label->text() == QString::number(tempo + 5); }))
      << label->text().toStdString();
  EXPECT_EQ(Read([&] { return s().song.tempo; }), tempo + 5);

  // A hit and a mute posted, then a change handed over: it runs after them.
  Hit(Qt::Key_Q);
  Hit(Qt::Key_W, Qt::ShiftModifier);
  const auto [hits, padW] = Read([&] {
    int count = 0;
    for (int c = 0; c < kGridColumns; ++c) count += s().song.beatGrid[0][c] != kEmptyCell;
    return std::pair{count, s().song.padEnabled[1]};
  });
  EXPECT_EQ(hits, 1);
  EXPECT_FALSE(padW);
  ASSERT_TRUE(Until([&] { return Visible("w_off") && !Visible("w_on"); }));

  // Handed over: the switch's picture follows as soon as the click is handled.
  const bool metronome = Read([&] { return s().song.metronomeOn; });
  Click("metro_label");
  EXPECT_EQ(Visible("metro_on"), !metronome);
  EXPECT_EQ(Read([&] { return s().song.metronomeOn; }), !metronome);
}

}  // namespace
}  // namespace tamboro::testing
