// Options -> Record: on at the start; off, keys and MIDI pads play over the loop and record
// nothing (no hit, no flam, no erased row, no undo step, no mute undone), and the title says
// so; on again, they record as before.

#include "AppFixture.h"
#include "formats/PadNotes.h"

namespace tamboro::testing {
namespace {

class RecordSwitch : public AppTest {
 protected:
  QAction* Record() {
    auto* action = main().findChild<QAction*>("Record1");
    EXPECT_NE(action, nullptr);
    return action;
  }
  bool TitleSaysNotRecording() { return main().windowTitle().endsWith("  (not recording)"); }
};

TEST_F(RecordSwitch, OffKeysPlayAndRecordNothingOnTheyRecordAgain) {
  ASSERT_TRUE(Record()->isCheckable());
  EXPECT_TRUE(Record()->isChecked()) << "on at the start";
  EXPECT_FALSE(TitleSaysNotRecording());
  s().song.quantize = 0;
  s().render.transport.tick = 24;
  Hit(Qt::Key_Q);  // one hit recorded before
  ASSERT_EQ(Hits(1), std::vector<int>{24});
  const int undoSteps = s().undo.UndoCount();
  Hit(Qt::Key_S, Qt::ShiftModifier);  // pad 5 muted
  ClearVoices(s());

  Record()->trigger();
  EXPECT_FALSE(Record()->isChecked());
  EXPECT_TRUE(TitleSaysNotRecording()) << main().windowTitle().toStdString();
  const BeatGrid before = s().song.beatGrid;
  s().render.barErasePending = true;  // a new pass: a recorded hit would erase the row
  s().render.transport.tick = 40;
  Hit(Qt::Key_Q);
  Hit(Qt::Key_D, Qt::ControlModifier);  // a flam
  Hit(Qt::Key_S);                       // the muted pad
  EXPECT_EQ(VoicesOn(1), 1) << "the key still plays";
  EXPECT_EQ(VoicesOn(6), 1);
  EXPECT_EQ(VoicesOn(5), 0) << "a muted pad stays muted";
  EXPECT_FALSE(s().song.padEnabled[4]);
  EXPECT_EQ(s().song.beatGrid, before);
  EXPECT_EQ(s().undo.UndoCount(), undoSteps);
  EXPECT_TRUE(s().render.barErasePending);
  EXPECT_FALSE(Silent(device().Pull())) << "what was played is heard";
  // A MIDI pad's note too.
  device().PlayNote(padNoteNumbers[7 - 1], 100);
  EXPECT_FALSE(Silent(device().Pull()));
  EXPECT_EQ(s().song.beatGrid, before);
  EXPECT_EQ(s().undo.UndoCount(), undoSteps);

  Record()->trigger();
  EXPECT_FALSE(TitleSaysNotRecording());
  s().render.transport.tick = 40;
  Hit(Qt::Key_Q);
  EXPECT_EQ(Hits(1), std::vector<int>{40}) << "recording again: the new pass erased the row";
}

}  // namespace
}  // namespace tamboro::testing
