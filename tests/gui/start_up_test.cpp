// The start-up when something is wrong: a broken kit shows its warning while the output is
// already running, a kit that leaves pads empty on purpose shows none, and an output that
// cannot be opened leaves a silent but playable machine.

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
      // The kits load before the output opens, so the rendering never meets a half-loaded
      // kit: nothing plays while the box is up.
      closedDuringBox_ = SoundIsOff();
      QTest::keyClick(box, Qt::Key_Enter);
    });
  }
  std::vector<std::string> warnings_;
  bool closedDuringBox_ = false;
};

TEST_F(BrokenKit, WarnsOfTheUnreadablePadAndFinishesTheStartUp) {
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0].rfind("Kit \"Broken\" (kit0.kit), pad 1: ", 0), 0u) << warnings_[0];
  EXPECT_NE(warnings_[0].find("missing.wav"), std::string::npos) << warnings_[0];
  EXPECT_TRUE(closedDuringBox_);
  EXPECT_EQ(s().kits->kitCount, 2);
  EXPECT_EQ(forms().debugwin->Lines().size(), 3);
  EXPECT_TRUE(PullsFromTheEngine());
  EXPECT_EQ(Component<QLabel>("kitlabel")->text(), "Broken");
  // The empty pad plays nothing, the others play.
  Hit(Qt::Key_Q);
  Hit(Qt::Key_W);
  EXPECT_EQ(VoicesOn(2), 1);
  EXPECT_EQ(Hits(1).size(), 1u);
}

// Records the text of every message box that opens, and closes it.
class MessageBoxCatcher : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(object);
    if (box != nullptr && event->type() == QEvent::Show) {
      texts.push_back(box->text().toStdString());
      QTimer::singleShot(0, box, [box] { box->done(0); });
    }
    return false;
  }
  std::vector<std::string> texts;
};

class ImportedKit : public AppTest {
 protected:
  void BeforeShow() override {
    // As an import writes a drumkit that has no instrument for most pads: their lines are
    // empty, and a comment and a choke line follow.
    const std::string kit =
        "Imported\nk0p1.wav\n\nk0p3.wav\n\n\n\n\n\n\n# Imported from a drumkit\nchoke 1 3\n";
    WriteBytes(appDir() / "sounds" / "kit0.kit", Bytes(kit.begin(), kit.end()));
    qApp->installEventFilter(&boxes_);
  }
  MessageBoxCatcher boxes_;
};

TEST_F(ImportedKit, StartsWithoutAMessageBoxAndItsEmptyPadsAreSilent) {
  EXPECT_TRUE(boxes_.texts.empty()) << boxes_.texts.front();
  EXPECT_EQ(s().kits->kitCount, 2);
  EXPECT_EQ(Component<QLabel>("kitlabel")->text(), "Imported");
  EXPECT_TRUE(forms().debugwin->Lines().contains(
      "Kit \"Imported\" (kit0.kit) leaves pads 2, 4, 5, 6, 7, 8 and 9 empty"));
  Hit(Qt::Key_Q);
  Hit(Qt::Key_W);
  EXPECT_EQ(VoicesOn(1), 1);
  EXPECT_EQ(VoicesOn(2), 0);
  EXPECT_TRUE(boxes_.texts.empty());
}

class NoOutput : public AppTest {
 protected:
  void BeforeShow() override { device().SetOpenFails(true); }
};

TEST_F(NoOutput, KeysStillRecordWhileNothingIsHeard) {
  EXPECT_TRUE(SoundIsOff());
  s().song.quantize = 0;
  s().render.transport.tick = 12;
  Hit(Qt::Key_X);
  EXPECT_EQ(Hits(8), std::vector<int>{12});
  Hit(Qt::Key_Period);
  EXPECT_EQ(s().song.tempo, 101);
}

}  // namespace
}  // namespace tamboro::testing
