// The start-up when something is wrong: a broken kit shows its warning while the output is
// already running, and an output that cannot be opened leaves a silent but playable machine.

#include "AppFixture.h"
#include "app/Tdebugwin.h"

namespace tamboro::testing {
namespace {

class BrokenKit : public AppTest {
 protected:
  void BeforeShow() override {
    // The first pad of the first kit names a file that is not there.
    std::string kit = "Broken\nmissing.wav\n";
    for (int pad = 2; pad <= 9; ++pad) kit += "k1p" + std::to_string(pad) + ".wav\n";
    WriteBytes(appDir() / "sounds" / "kit0.kit", Bytes(kit.begin(), kit.end()));
    WhenModal<QMessageBox>([this](QWidget* box) {
      warnings_.push_back(box->findChild<QLabel*>("qt_msgbox_label")->text().toStdString());
      // The kits load before the output opens, so the engine thread never meets a half-loaded
      // kit: nothing plays while the box is up.
      closedDuringBox_ = !device().IsOpen() && device().InFlight() == 0;
      QTest::keyClick(box, Qt::Key_Enter);
    });
  }
  std::vector<std::string> warnings_;
  bool closedDuringBox_ = false;
};

TEST_F(BrokenKit, WarnsOfTheUnreadablePadAndFinishesTheStartUp) {
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("missing.wav"), std::string::npos) << warnings_[0];
  EXPECT_TRUE(closedDuringBox_);
  EXPECT_EQ(s().kitCount, 2);
  EXPECT_EQ(forms().debugwin->Lines().size(), 3);
  EXPECT_EQ(device().InFlight(), kBlocksInFlight);
  EXPECT_EQ(Component<QLabel>("kitlabel")->text(), "Broken");
  // The empty pad plays nothing, the others play.
  Hit(Qt::Key_Q);
  Hit(Qt::Key_W);
  EXPECT_EQ(VoicesOn(2), 1);
  EXPECT_EQ(Hits(1).size(), 1u);
}

class NoOutput : public AppTest {
 protected:
  void BeforeShow() override { device().SetOpenFails(true); }
};

TEST_F(NoOutput, KeysStillRecordWhileNothingIsHeard) {
  EXPECT_FALSE(main().WaveOut().IsOpen());
  EXPECT_EQ(device().InFlight(), 0u);
  s().quantize = 0;
  s().tickIndex = 12;
  Hit(Qt::Key_X);
  EXPECT_EQ(Hits(8), std::vector<int>{12});
  Hit(Qt::Key_Period);
  EXPECT_EQ(s().tempo, 101);
}

}  // namespace
}  // namespace tamboro::testing
