// Undo and redo through the window: Backspace and Shift+Backspace, the Edit menu's items, and
// New beat, Load beat and Import MID as steps of their own.

#include <QMenuBar>

#include "AppFixture.h"
#include "formats/BeatFile.h"

namespace tamboro::testing {
namespace {

class Undo : public AppTest {
 protected:
  // An old take of pad 1 in bar 0, and the first hit of the pass due.
  void OldTake() {
    s().song.quantize = 0;
    for (int column : {5, 60}) s().song.beatGrid[0][column] = 1;
    s().render.barErasePending = true;
  }
  void HitQAt(int tick) {
    s().render.transport.tick = tick;
    Hit(Qt::Key_Q);
  }
  QString BarLabel() { return Component<QLabel>("barlabel")->text(); }
};

TEST_F(Undo, BackspaceUndoesTheLastStepAndShiftBackspaceRedoesIt) {
  OldTake();
  HitQAt(30);
  HitQAt(90);
  ASSERT_EQ(Hits(1), (std::vector<int>{30, 90}));
  Hit(Qt::Key_Backspace);
  EXPECT_EQ(Hits(1), std::vector<int>{30});
  Hit(Qt::Key_Backspace);
  EXPECT_EQ(Hits(1), (std::vector<int>{5, 60}));  // the erase is undone with its hit
  Hit(Qt::Key_Backspace);
  EXPECT_EQ(Hits(1), (std::vector<int>{5, 60}));
  Hit(Qt::Key_Backspace, Qt::ShiftModifier);
  EXPECT_EQ(Hits(1), std::vector<int>{30});
  Hit(Qt::Key_Backspace, Qt::ShiftModifier);
  EXPECT_EQ(Hits(1), (std::vector<int>{30, 90}));
  EXPECT_EQ(VoicesOn(1), 2);  // Backspace plays nothing

  Hit(Qt::Key_BracketRight);
  ASSERT_EQ(BarLabel(), "2");
  Hit(Qt::Key_Backspace);
  EXPECT_EQ(s().song.barCount, 1);
  EXPECT_EQ(BarLabel(), "1");
  Hit(Qt::Key_Backspace, Qt::ShiftModifier);
  EXPECT_EQ(BarLabel(), "2");
}

TEST_F(Undo, TheEditMenuSitsBetweenFileAndOptionsWithUndoAndRedo) {
  QStringList menus;
  for (QAction* action : main().menuBar()->actions())
    menus << (action->menu() ? action->menu()->objectName() : QString());
  EXPECT_EQ(menus.join(' '), "File1 Edit1 Options1 Help1");
  auto* edit = main().findChild<QMenu*>("Edit1");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->title(), "Edit");
  QStringList items;
  for (QAction* action : edit->actions()) {
    items << action->objectName() + "=" + action->text();
    EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
  }
  EXPECT_EQ(items.join(' '), "Undo1=Undo Redo1=Redo");
}

TEST_F(Undo, TheEditMenuUndoesAndRedoesClearAndTheBarLabel) {
  OldTake();
  HitQAt(30);
  Click("clearbutton");
  ASSERT_TRUE(Hits(1).empty());
  Trigger(main(), "Undo1");
  EXPECT_EQ(Hits(1), std::vector<int>{30});
  Trigger(main(), "Redo1");
  EXPECT_TRUE(Hits(1).empty());
  // Brings back the hit at 30, so the bar added next has something to copy.
  Trigger(main(), "Undo1");

  Click("barlabel");
  ASSERT_EQ(BarLabel(), "2");
  Trigger(main(), "Undo1");
  EXPECT_EQ(BarLabel(), "1");
  Trigger(main(), "Undo1");
  EXPECT_EQ(Hits(1), (std::vector<int>{5, 60}));
  Trigger(main(), "Redo1");
  Trigger(main(), "Redo1");
  EXPECT_EQ(BarLabel(), "2");
  // A bar is 128 columns wide, so the copy of the hit at 30 lies at 30 + 128 = 158.
  EXPECT_EQ(Hits(1), (std::vector<int>{30, 158}));  // the new bar is a copy of the first
}

// New beat, Load beat and Import MID replace the whole beat as one step: the undo brings back
// every setting of the beat before, and its file, the redo the beat that replaced it; the
// steps before stay in the history.
struct ReplacingCommand {
  const char* item;
  const char* dialog;  // the file dialog it asks, or nullptr
  const char* file;    // the file it reads, written by the test
};
constexpr ReplacingCommand kReplacing[] = {{"Newbeat1", nullptr, nullptr},
                                           {"Loadbeat1", "LoadDlg", "other.tambo"},
                                           {"ImportMID1", "ImportMidiDlg", "groove.mid"}};

class WholeBeatUndo : public Undo, public ::testing::WithParamInterface<ReplacingCommand> {
 protected:
  struct Whole {
    BeatBytes bytes;
    std::string file;
    int32_t ticksPerBar;
    QString labels;
    bool operator==(const Whole&) const = default;
    friend void PrintTo(const Whole& whole, std::ostream* out) {
      const BeatBytes& b = whole.bytes;
      int cells = 0;
      for (int i = 0; i < kBeatGridBytes; ++i) cells += b[i] != kEmptyCell;
      *out << cells << " cells, settings";
      for (int i = kBeatGridBytes; i < kBeatFileSize; ++i) *out << ' ' << int{b[i]};
      *out << ", file \"" << whole.file << "\", " << whole.ticksPerBar << " ticks a bar, "
           << whole.labels.toStdString();
    }
  };
  Whole Now() {
    QString labels;
    for (const char* name : {"tempolabel", "barlabel", "groovelabel", "kitlabel"})
      labels += Component<QLabel>(name)->text() + "|";
    for (const char* name : {"metro_on", "delay_on", "overdrive_on", "d_on"})
      labels += QString(Visible(name) ? "1" : "0");
    return {EncodeBeat(BeatOfState(s())), s().song.currentBeatFile, s().song.ticksPerBar, labels};
  }
  // Every setting that a beat keeps made other than a new beat's, by keys and clicks.
  void MakeOwnBeat() {
    OldTake();
    HitQAt(30);
    Hit(Qt::Key_BracketRight);
    Hit(Qt::Key_BracketRight);
    Hit(Qt::Key_2);
    Hit(Qt::Key_F10);
    Hit(Qt::Key_Escape);
    for (int step = 0; step < 3; ++step) Hit(Qt::Key_Period);
    Hit(Qt::Key_D, Qt::ShiftModifier);
    Click("metro_label");
    Click("delay_label");
    Click("overdrive_label");
    s().song.currentBeatFile = (appDir() / "mine.tambo").string();
  }
  void WriteInput(const std::string& path) {
    if (path.ends_with(".tambo")) {
      BeatRecord beat;
      for (auto& row : beat.beatGrid) row.fill(kEmptyCell);
      beat.beatGrid[1][70] = 2;
      beat.tempo = 140;
      beat.barCount = 2;
      beat.quantize = 32;
      beat.grooveIndex = 1;
      beat.padEnabled.fill(true);
      WriteBeatFile(path, beat);
      return;
    }
    // Type 0, 96 ticks to the quarter, tempo 100: a bass drum.
    const Bytes track = {0, 0xFF, 0x51, 3, 0x09, 0x27, 0xC0, 0, 0x99, 36, 100, 0, 0xFF, 0x2F, 0};
    Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0};
    file.push_back(static_cast<uint8_t>(track.size()));
    file.insert(file.end(), track.begin(), track.end());
    WriteBytes(path, file);
  }
  void Replace() {
    const ReplacingCommand& command = GetParam();
    if (command.dialog) {
      const std::string path = (appDir() / command.file).string();
      WriteInput(path);
      AnswerFileDialog(command.dialog, path);
    }
    Trigger(main(), command.item);
  }
};

TEST_P(WholeBeatUndo, UndoBringsTheWholeBeatBackAndRedoReplacesItAgain) {
  MakeOwnBeat();
  const Whole own = Now();
  ASSERT_EQ(own.labels.count('|'), 4);
  Replace();
  const Whole replaced = Now();
  ASSERT_NE(replaced.bytes, own.bytes) << "the command kept the beat";
  Hit(Qt::Key_Backspace);
  EXPECT_EQ(Now(), own) << "Backspace does not bring the beat back";
  Hit(Qt::Key_Backspace, Qt::ShiftModifier);
  EXPECT_EQ(Now(), replaced);
  Trigger(main(), "Undo1");
  EXPECT_EQ(Now(), own) << "Edit -> Undo does not bring the beat back";
  // The steps of the beat before come after it: two bars more, the hit at 30 with its erase.
  for (int step = 0; step < 3; ++step) Hit(Qt::Key_Backspace);
  EXPECT_EQ(s().song.barCount, 1);
  EXPECT_EQ(Hits(1), (std::vector<int>{5, 60}));
  EXPECT_EQ(s().undo.UndoCount(), 0);
}

TEST_P(WholeBeatUndo, TheHistoryKeepsItsDepthOfStepsAfterManyBeats) {
  for (int round = 0; round < UndoHistory::kDepth + 20; ++round) {
    s().song.beatGrid[4][round] = 5;
    Replace();
  }
  EXPECT_EQ(s().undo.UndoCount(), UndoHistory::kDepth);
}

INSTANTIATE_TEST_SUITE_P(Commands, WholeBeatUndo, ::testing::ValuesIn(kReplacing),
                         [](const ::testing::TestParamInfo<ReplacingCommand>& info) {
                           return std::string(info.param.item);
                         });

}  // namespace
}  // namespace tamboro::testing
