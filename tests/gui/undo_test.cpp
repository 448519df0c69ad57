// Undo and redo through the window: Backspace and Shift+Backspace, the Edit menu's items, and
// a new history with every new beat.

#include <QMenuBar>

#include "AppFixture.h"
#include "formats/BeatFile.h"

namespace tamboro::testing {
namespace {

class Undo : public AppTest {
 protected:
  // An old take of pad 1 in bar 0, and the first hit of the pass due.
  void OldTake() {
    // With no quantizing, a hit is recorded at the very tick the test sets.
    s().quantize = 0;
    for (int column : {5, 60}) s().beatGrid[0][column] = 1;
    // The first hit then wipes 5 and 60 as it is recorded, and both changes form one undo step.
    s().barErasePending = true;
  }
  void HitQAt(int tick) {
    s().tickIndex = tick;
    Hit(Qt::Key_Q);
  }
  QString BarLabel() { return Component<QLabel>("barlabel")->text(); }
};

// The history walks between three states of pad 1: {5, 60}, {30} and {30, 90}.
TEST_F(Undo, BackspaceUndoesTheLastStepAndShiftBackspaceRedoesIt) {
  OldTake();
  HitQAt(30);
  HitQAt(90);
  ASSERT_EQ(Hits(1), (std::vector<int>{30, 90}));
  Hit(Qt::Key_Backspace);
  EXPECT_EQ(Hits(1), std::vector<int>{30});
  Hit(Qt::Key_Backspace);
  EXPECT_EQ(Hits(1), (std::vector<int>{5, 60}));  // the erase is undone with its hit
  // Nothing is left to undo: this press changes nothing and takes no redo step away, so the two
  // redos below still reach {30, 90}.
  Hit(Qt::Key_Backspace);
  EXPECT_EQ(Hits(1), (std::vector<int>{5, 60}));
  Hit(Qt::Key_Backspace, Qt::ShiftModifier);
  EXPECT_EQ(Hits(1), std::vector<int>{30});
  Hit(Qt::Key_Backspace, Qt::ShiftModifier);
  EXPECT_EQ(Hits(1), (std::vector<int>{30, 90}));
  EXPECT_EQ(VoicesOn(1), 2);  // Backspace plays nothing

  // Adding a bar is one step too: `barCount` and the label go back to 1 together, and the redo
  // shows bar 2 again.
  Hit(Qt::Key_BracketRight);
  ASSERT_EQ(BarLabel(), "2");
  Hit(Qt::Key_Backspace);
  EXPECT_EQ(s().barCount, 1);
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

TEST_F(Undo, NewBeatStartsANewHistory) {
  OldTake();
  HitQAt(30);
  Trigger(main(), "Newbeat1");
  // Both the key and the menu item are tried: with the old history still there, an undo could
  // bring hits of pad 1 back.
  Hit(Qt::Key_Backspace);
  Trigger(main(), "Undo1");
  EXPECT_TRUE(Hits(1).empty());
  EXPECT_EQ(s().undo.UndoCount(), 0);
}

TEST_F(Undo, LoadBeatStartsANewHistory) {
  // Taken before the old take is made, so the saved beat has the added hit of pad 2 at column 70
  // and none on pad 1.
  BeatRecord beat = BeatOfState(s());
  beat.beatGrid[1][70] = 2;
  const std::string path = (appDir() / "saved.tambo").string();
  WriteBeatFile(path, beat);
  OldTake();
  HitQAt(30);
  AnswerFileDialog("LoadDlg", path);
  Trigger(main(), "Loadbeat1");
  ASSERT_EQ(Hits(2), std::vector<int>{70});
  Hit(Qt::Key_Backspace);
  Trigger(main(), "Undo1");
  EXPECT_EQ(Hits(2), std::vector<int>{70});
  EXPECT_TRUE(Hits(1).empty());
  EXPECT_EQ(s().undo.UndoCount(), 0);
}

}  // namespace
}  // namespace tamboro::testing
