// The main window's life cycle, its sound, display and controls, with the manual device.

#include <QFile>
#include <QSettings>
#include <algorithm>

#include "AppFixture.h"
#include "app/Tdebugwin.h"
#include "app/Tkeyform.h"
#include "app/artwork/Layout.h"

namespace tamboro::testing {
namespace {

using MainWindow = AppTest;

TEST_F(MainWindow, StartsWithTheCaptionSizeAndComponentsOfTheDrumMachine) {
  EXPECT_EQ(main().windowTitle(), "Tamboro 1.0.1  -  Quorvane");
  EXPECT_EQ(main().centralWidget()->size(), QSize(400, 390));
  // The menu bar adds its height to the 390 of the drawing area, and the equal minimum and maximum
  // below keep the window from being resized.
  EXPECT_EQ(main().size(), QSize(400, 390 + main().menuBar()->height()));
  EXPECT_EQ(main().minimumSize(), main().maximumSize());
  EXPECT_EQ(Component("tempolabel")->geometry(), QRect(152, 16, 32, 19));
  EXPECT_EQ(Component("c_on")->geometry(), QRect(198, 264, 72, 73));
  EXPECT_EQ(Component("yellowled")->geometry(), QRect(338, 56, 22, 22));
  for (const char* shown :
       {"background", "fxback", "vbtn", "bbtn", "nbtn", "clearbutton", "bossbutton", "syncbutton",
        "quant16", "metro_on", "delay_on", "overdrive_off", "q_on", "c_on"})
    EXPECT_TRUE(Visible(shown)) << shown;
  // These are the other halves of the picture pairs, so each switch shows one state at a time. The
  // quantize starts at 8 ticks, which is the picture quant16.
  for (const char* hidden : {"excel", "quant8", "metro_off", "delay_off", "overdrive_on", "q_off"})
    EXPECT_FALSE(Visible(hidden)) << hidden;
  EXPECT_EQ(Component<QLabel>("groovelabel")->text(), "Human");
  EXPECT_EQ(Component<QLabel>("kitlabel")->text(), "Kit 1");
  EXPECT_EQ(s().keyMap, "QWEASDZXC");
  EXPECT_EQ(s().bufferSize, 1200);
  // Nothing was stored by starting.
  EXPECT_FALSE(std::filesystem::exists(appDir() / "settings.ini"));
}

TEST_F(MainWindow, EveryComponentSitsWhereTheLayoutTablePutsIt) {
  // The table and the window are compared both ways: this loop finds a row without a matching
  // component, and the next one finds a component that has no row.
  for (const artwork::layout::Place& place : artwork::layout::kPlaces) {
    const std::string name(place.name);
    EXPECT_EQ(Component(name.c_str())->geometry(), place.rect) << name;
  }
  // Only direct children count, because widgets nested inside a component have no place of their
  // own in the table.
  for (QWidget* component :
       main().centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const std::string name = component->objectName().toStdString();
    EXPECT_FALSE(artwork::layout::PlaceOf(name).isEmpty()) << name << " is not in the table";
  }
}

TEST_F(MainWindow, TheLogHoldsTheKitsFoundAtStartUp) {
  const QStringList lines = forms().debugwin->Lines();
  // One line for each of the two kits and one for the total.
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].startsWith("Importing kit: ")) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].endsWith("kit0.kit \"Kit 1\"")) << lines[0].toStdString();
  EXPECT_EQ(lines[2], "Total number of Drumkits: 2");
  EXPECT_FALSE(forms().debugwin->isVisible());
}

// The device is opened once, with the settings' block, and the first period the card asks
// for starts with the metronome's click of the loop's first tick.
TEST_F(MainWindow, TheFirstPeriodStartsWithTheClickOfTheFirstTick) {
  EXPECT_EQ(device().OpenCalls(), 1);
  ASSERT_TRUE(device().IsStarted());
  EXPECT_EQ(device().LastBlockFrames(), 1200u);
  const std::vector<int16_t> first = device().Pull();
  ASSERT_EQ(first.size(), 1200u * 2);
  // The two samples of the first frame already sound, so the click has no lead-in of silence.
  EXPECT_NE(first[0], 0);
  EXPECT_NE(first[1], 0);
  Play(10);
  EXPECT_GT(s().render.transport.tick, 0);
}

// SYNC rewinds on the press: the next period is the loop's first one again, click and all.
TEST_F(MainWindow, SyncRewindsOnThePressAndTheNextPeriodPlaysTheLoopFromItsStart) {
  // Kept as the reference for what the loop's start sounds like. It must not be silent, or two
  // silent periods would count as equal.
  const std::vector<int16_t> start = device().Pull();
  ASSERT_FALSE(Silent(start));
  for (int round = 1; round <= 2; ++round) {
    Play(8);
    // The clock has to have left the start, otherwise finding it at 0 after the press would prove
    // nothing.
    ASSERT_GT(s().render.transport.tick, 0) << round;
    PressOn("syncbutton");
    EXPECT_FALSE(Visible("syncbutton")) << round;
    EXPECT_EQ(s().render.transport.bar, 0) << round;
    EXPECT_EQ(s().render.transport.tick, 0) << round;
    // The whole period is compared sample by sample, so nothing left over from the eight periods
    // before may still sound in it. This happens before the mouse is released, since the press
    // alone does the rewind.
    EXPECT_EQ(device().Pull(), start) << round;
    ReleaseOn("syncbutton");
    EXPECT_TRUE(Visible("syncbutton")) << round;
  }
  EXPECT_EQ(device().OpenCalls(), 1) << "SYNC leaves the stream playing";
}

TEST_F(MainWindow, ASecondShowingDoesNotStartAgain) {
  main().hide();
  int introShown = 0;
  // If the intro did open again, this timer would count it and close it, so the test would fail
  // instead of waiting for someone to dismiss it.
  QTimer::singleShot(0, [&] {
    if (forms().introform->isVisible()) {
      ++introShown;
      forms().introform->accept();
    }
  });
  main().show();
  QCoreApplication::processEvents();
  EXPECT_EQ(introShown, 0);
  EXPECT_EQ(device().OpenCalls(), 1);
  // Still the three lines from start-up: the kits were not read a second time.
  EXPECT_EQ(forms().debugwin->Lines().size(), 3);
}

TEST_F(MainWindow, ClosingTheWindowClosesTheOutput) {
  // Only the difference counts, so closings that happened during start-up do not disturb the
  // check.
  const int closed = device().CloseCalls();
  main().close();
  EXPECT_EQ(device().CloseCalls(), closed + 1);
  EXPECT_TRUE(SoundIsOff());
}

TEST_F(MainWindow, QuantizePicturesCycleThroughTheFourSteps) {
  // The cycle starts from quant16, so the first click must bring quant8 and the fourth must return
  // to the start.
  const char* const order[] = {"quant8", "quant4", "quant0", "quant16"};
  for (const char* expected : order) {
    // The visible picture is worked out from the quantize, since it is the one that can be
    // clicked: steps of 8, 16 and 32 ticks divide a bar of 128 into 16, 8 and 4.
    const char* shown = s().song.quantize == 8    ? "quant16"
                        : s().song.quantize == 16 ? "quant8"
                        : s().song.quantize == 32 ? "quant4"
                                                  : "quant0";
    Click(shown);
    for (const char* name : {"quant0", "quant4", "quant8", "quant16"})
      EXPECT_EQ(Visible(name), std::string(name) == expected) << name << " after " << shown;
  }
}

TEST_F(MainWindow, TempoLabelStepsByTenAndWrapsAboveTwoHundredToSeventy) {
  // From 100, ninety-five single steps lead to 195, a value that steps of ten from 100 would not
  // meet.
  for (int i = 0; i < 95; ++i) Hit(Qt::Key_Period);
  ASSERT_EQ(s().song.tempo, 195);
  Click("tempolabel");
  // The limit is tested before the step: 195 is not above 200, so 205 is reached, and only the
  // next click wraps to 70.
  EXPECT_EQ(s().song.tempo, 205);
  Click("tempolabel");
  EXPECT_EQ(s().song.tempo, 70);
  EXPECT_EQ(Component<QLabel>("tempolabel")->text(), "70");
}

TEST_F(MainWindow, BarLabelCopiesBarZeroIntoANewBarAndWrapsWithoutTouchingTheGrid) {
  s().song.beatGrid[6][0] = 7;
  // An old note at tick 64 of bar 1. The new bar is a full copy of bar 0, so this note disappears
  // and column 128 takes its place.
  s().song.beatGrid[6][128 + 64] = 7;
  Click("barlabel");
  EXPECT_EQ(s().song.barCount, 2);
  EXPECT_EQ(Hits(7), (std::vector<int>{0, 128}));
  s().song.barCount = 16;
  s().song.beatGrid[2][15 * 128] = 3;
  Click("barlabel");
  EXPECT_EQ(s().song.barCount, 1);
  EXPECT_EQ(Component<QLabel>("barlabel")->text(), "1");
  // Going from 16 bars to one only shortens the loop: the note at column 1920 stays in the grid.
  EXPECT_EQ(Hits(3), std::vector<int>{15 * 128});
}

TEST_F(MainWindow, GrooveLabelWrapsFromTheLastGrooveToTheFirst) {
  Hit(Qt::Key_F10);
  // F10 picks the last groove, whose bar is not 128 ticks long. The wrap must therefore restore
  // the bar length along with the index.
  ASSERT_NE(s().song.ticksPerBar, 128);
  Click("groovelabel");
  EXPECT_EQ(s().song.grooveIndex, 0);
  EXPECT_EQ(s().song.ticksPerBar, 128);
  EXPECT_EQ(Component<QLabel>("groovelabel")->text(), "Human");
}

TEST_F(MainWindow, KitLabelStepsThroughTheLoadedKits) {
  Click("kitlabel");
  EXPECT_EQ(s().song.kitIndex, 1);
  Click("kitlabel");
  EXPECT_EQ(s().song.kitIndex, 0);
}

// Names the component to click, which is either a picture or the caption beside it, the two
// pictures of the switch, and the member of Song that it flips.
struct SwitchCase {
  const char* clicked;
  const char* on;
  const char* off;
  bool Song::*variable;
};

class Switches : public AppTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(Switches, PressHidesBothPicturesAndReleaseToggles) {
  const SwitchCase& c = GetParam();
  // The second click lands on the other picture of the switch, or on the caption again.
  for (int round = 1; round <= 2; ++round) {
    const bool before = s().song.*c.variable;
    PressOn(c.clicked);
    EXPECT_FALSE(Visible(c.on)) << round;
    EXPECT_FALSE(Visible(c.off)) << round;
    // The press changes only the pictures; the value flips on release.
    EXPECT_EQ(s().song.*c.variable, before) << round;
    ReleaseOn(c.clicked);
    EXPECT_EQ(s().song.*c.variable, !before) << round;
    // Expressed relative to the value before the click, so the same checks serve both rounds and
    // switches that start on as well as off.
    EXPECT_EQ(Visible(c.on), !before) << round;
    EXPECT_EQ(Visible(c.off), before) << round;
  }
}

// The clicked component also names the test case, so each row needs a different one.
INSTANTIATE_TEST_SUITE_P(
    All, Switches,
    ::testing::Values(
        SwitchCase{"metro_on", "metro_on", "metro_off", &Song::metronomeOn},
        SwitchCase{"metro_label", "metro_on", "metro_off", &Song::metronomeOn},
        SwitchCase{"delay_on", "delay_on", "delay_off", &Song::delayOn},
        SwitchCase{"delay_label", "delay_on", "delay_off", &Song::delayOn},
        SwitchCase{"overdrive_off", "overdrive_on", "overdrive_off", &Song::overdriveOn},
        SwitchCase{"overdrive_label", "overdrive_on", "overdrive_off", &Song::overdriveOn}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return info.param.clicked; });

TEST_F(MainWindow, EverySwitchOfTheDelayEmptiesBothLines) {
  for (int round = 0; round < 2; ++round) {
    // Both lines are filled with nonzero values, so every zero counted after the click was written
    // by the switch.
    std::fill(s().render.delayLeft.line.begin(), s().render.delayLeft.line.end(), 1234);
    std::fill(s().render.delayRight.line.begin(), s().render.delayRight.line.end(), -77);
    // The first round switches the delay off and the second switches it on again; the lines must
    // be emptied in both directions.
    Click(s().song.delayOn ? "delay_on" : "delay_off");
    EXPECT_EQ(std::count(s().render.delayLeft.line.begin(), s().render.delayLeft.line.end(), 0),
              TDelay::kLineSize)
        << round;
    EXPECT_EQ(std::count(s().render.delayRight.line.begin(), s().render.delayRight.line.end(), 0),
              TDelay::kLineSize)
        << round;
  }
}

TEST_F(MainWindow, ClearEmptiesTheWholeBeatOnRelease) {
  for (int round = 1; round <= 2; ++round) {
    // Column 2000 is tick 80 of bar 15, far outside the one-bar loop, so clearing only the bars
    // that play would leave it behind.
    s().song.beatGrid[4][2000] = 5;
    s().song.beatGrid[0][3] = 1;
    PressOn("clearbutton");
    EXPECT_FALSE(Visible("clearbutton")) << round;
    // The notes are still there while the button is down.
    EXPECT_EQ(Hits(5).size(), 1u) << round;
    ReleaseOn("clearbutton");
    EXPECT_TRUE(Visible("clearbutton")) << round;
    EXPECT_TRUE(Hits(5).empty()) << round;
    EXPECT_TRUE(Hits(1).empty()) << round;
  }
}

TEST_F(MainWindow, BossModeCoversTheWindowSilencesAndComesBackTwice) {
  // The second window is opened so that there is something for the boss button to hide.
  forms().keyform->show();
  for (int round = 0; round < 2; ++round) {
    Click("bossbutton");
    EXPECT_EQ(main().windowTitle(), "Microsoft Excel - Sheet1.xls");
    EXPECT_TRUE(Visible("excel"));
    EXPECT_FALSE(forms().keyform->isVisible());
    EXPECT_TRUE(SoundIsOff());
    // Keys type into the spreadsheet: they neither play nor record.
    const int voices = VoicesOn(4);
    Hit(Qt::Key_A);
    EXPECT_EQ(VoicesOn(4), voices);
    EXPECT_EQ(Hits(4), std::vector<int>{});
    Click("excel");
    // The caption that comes back is not the one from start-up: it carries no version number.
    EXPECT_EQ(main().windowTitle(), "Tamboro  -  Quorvane");
    EXPECT_FALSE(Visible("excel"));
    // Coming back starts the loop from its first tick instead of resuming where it stopped.
    EXPECT_EQ(s().render.transport.tick, 0);
    EXPECT_TRUE(PullsFromTheEngine());
  }
  // One opening at start-up and one for each of the two returns, since boss mode closes the output
  // and does not merely mute it.
  EXPECT_EQ(device().OpenCalls(), 3);
}

}  // namespace
}  // namespace tamboro::testing
