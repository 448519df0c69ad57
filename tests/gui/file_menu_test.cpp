// The File menu through the window: its dialogs and boxes answer the beat commands, and the
// sound stops and comes back around them.

#include "AppFixture.h"
#include "commands/WavStems.h"
#include "formats/BeatFile.h"

namespace tamboro::testing {
namespace {

using FileMenu = AppTest;

TEST_F(FileMenu, SaveAsAndLoadBringTheBeatBack) {
  // Grid rows count from 0 and pads from 1: row 4 is the pad that Hits(5) reads.
  s().song.beatGrid[4][12] = 5;
  s().song.tempo = 133;
  const std::string path = (appDir() / "mine").string();
  // The answer is queued before the menu item is triggered, because the modal dialog holds Trigger
  // until it closes. WhenModal looks again every 10 ms until the dialog is up.
  AnswerFileDialog("SaveDlg", path);
  Trigger(main(), "Savebeatas1");
  // The default extension is added to a name typed without one.
  ASSERT_TRUE(std::filesystem::exists(path + ".tambo"));
  EXPECT_EQ(ReadBytes(path + ".tambo"), EncodeBeatFile(BeatOfState(s())));
  // One open at the start and one after the save dialog. The load below brings the count to 3, so
  // New beat in between reopens nothing.
  EXPECT_EQ(device().OpenCalls(), 2);
  EXPECT_TRUE(PullsFromTheEngine());

  // Clears the grid and the tempo first, so the values checked after the load can only come from
  // the file.
  Trigger(main(), "Newbeat1");
  EXPECT_TRUE(Hits(5).empty());
  EXPECT_EQ(s().song.tempo, 100);

  AnswerFileDialog("LoadDlg", path + ".tambo");
  Trigger(main(), "Loadbeat1");
  EXPECT_EQ(Hits(5), std::vector<int>{12});
  EXPECT_EQ(s().song.tempo, 133);
  EXPECT_EQ(Component<QLabel>("tempolabel")->text(), "133");
  EXPECT_EQ(device().OpenCalls(), 3);
}

TEST_F(FileMenu, CancellingTheLoadDialogRestartsTheSoundAndKeepsTheBeat) {
  s().song.beatGrid[0][0] = 1;
  bool offMeanwhile = false;
  WhenModal<QFileDialog>([this, &offMeanwhile](QWidget* dialog) {
    // Taken while the dialog is still up, since the sound is back by the time Trigger returns.
    offMeanwhile = SoundIsOff();
    static_cast<QFileDialog*>(dialog)->reject();
  });
  Trigger(main(), "Loadbeat1");
  EXPECT_TRUE(offMeanwhile) << "the engine played while the file dialog was up";
  EXPECT_EQ(Hits(1), std::vector<int>{0});
  EXPECT_TRUE(PullsFromTheEngine());
}

TEST_F(FileMenu, TheFileMenuHasImportAfterLoadAndStemsAfterExportWav) {
  QStringList names;
  for (QAction* action : main().findChild<QMenu*>("File1")->actions())
    names << action->objectName();
  EXPECT_EQ(names.join(' '),
            "Newbeat1 Loadbeat1 ImportMID1 N2 Savebeat1 Savebeatas1 N1 ExportWAV1 "
            "ExportWAVstems1 ExportMID1 ImportKit1 N3 Quit1");
}

TEST_F(FileMenu, ImportMidReplacesTheBeatAndWarnsOfNotesOfNoPad) {
  s().song.beatGrid[0][5] = 1;
  s().song.currentBeatFile = (appDir() / "old.tambo").string();
  // Type 0, 96 ticks to the quarter: tempo 100, a bass drum, a snare a quarter later, and a
  // note of no pad.
  const Bytes track = {0,  0xFF, 0x51, 3, 0x09, 0x27, 0xC0, 0,    0x99, 36, 100,
                       96, 38,   100,  0, 81,   100,  0,    0xFF, 0x2F, 0};
  // The last three zeros are the high bytes of the big-endian track length and the next line adds
  // the low byte, so the track must stay under 256 bytes.
  Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0};
  file.push_back(static_cast<uint8_t>(track.size()));
  file.insert(file.end(), track.begin(), track.end());
  const std::string path = (appDir() / "groove.mid").string();
  WriteBytes(path, file);
  AnswerFileDialog("ImportMidiDlg", path);
  QString warning;
  // Waits alongside the file dialog's answer: the type filter passes over the file dialog and acts
  // only on the message box that follows it.
  WhenModal<QMessageBox>([&warning](QWidget* box) {
    warning = static_cast<QMessageBox*>(box)->text();
    static_cast<QMessageBox*>(box)->accept();
  });
  Trigger(main(), "ImportMID1");
  EXPECT_EQ(warning, "Warning: 1 notes of the MIDI file play no pad and were left out.");
  EXPECT_TRUE(Hits(1).empty());
  EXPECT_EQ(Hits(7), std::vector<int>{0});
  // 96 ticks are one quarter, which is 32 grid columns.
  EXPECT_EQ(Hits(8), std::vector<int>{32});
  // The tempo event's 0x0927C0 is 600000 microseconds a quarter, and 60000000 / 600000 = 100.
  EXPECT_EQ(Component<QLabel>("tempolabel")->text(), "100");
  EXPECT_TRUE(s().song.currentBeatFile.empty());
  EXPECT_EQ(device().OpenCalls(), 2);
  EXPECT_TRUE(PullsFromTheEngine());
}

TEST_F(FileMenu, ExportWavStemsWritesOneFileAPadIntoTheChosenFolder) {
  // Hits on pads 7 and 2 only, so the other pads must leave no file.
  s().song.beatGrid[6][0] = 7;
  s().song.beatGrid[1][64] = 2;
  const auto folder = appDir() / "stems";
  std::filesystem::create_directory(folder);
  AnswerFileDialog("StemsDlg", folder.string());
  Trigger(main(), "ExportWAVstems1");
  AnswerFileDialog("exportWavDlg", (appDir() / "mix.wav").string());
  Trigger(main(), "ExportWAV1");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"pad2-hihat-open.wav", "pad7-kick.wav"}));
  // Equal sizes mean each stem runs as long as the full mix, however few hits it holds.
  for (const std::string& name : names)
    EXPECT_EQ(std::filesystem::file_size(folder / name),
              std::filesystem::file_size(appDir() / "mix.wav"));
  EXPECT_TRUE(s().song.metronomeOn);
  EXPECT_TRUE(PullsFromTheEngine());
}

}  // namespace
}  // namespace tamboro::testing
