// File -> "Import kit...": the imported kit plays at once, without a restart, a message and the
// log window say which digit key it got or why it got none, and the kit in play stays in play.

#include <QFileDialog>
#include <QLineEdit>

#include "AppFixture.h"
#include "app/Tdebugwin.h"

namespace tamboro::testing {
namespace {

// A Hydrogen drumkit of two instruments, each with a sample of one constant value.
std::string WriteDrumkit(const std::filesystem::path& folder, const std::string& name) {
  std::filesystem::create_directories(folder);
  // Each file holds 300 equal mono frames. The cast keeps the bit pattern of a negative value:
  // -1234 is stored as 64302 and reads back as -1234 when taken as signed 16-bit.
  auto sample = [](int16_t value) {
    Bytes data;
    for (int frame = 0; frame < 300; ++frame) Append16(data, static_cast<uint16_t>(value));
    return PcmWave(1, 44100, 16, data);
  };
  WriteBytes(folder / "kick.wav", sample(4321));
  WriteBytes(folder / "snare.wav", sample(-1234));
  const std::string xml =
      "<drumkit_info xmlns=\"http://www.hydrogen-music.org/drumkit\"><name>" + name +
      "</name><instrumentList>"
      "<instrument><name>Kick</name><filename>kick.wav</filename></instrument>"
      "<instrument><name>Snare</name><filename>snare.wav</filename></instrument>"
      "</instrumentList></drumkit_info>";
  // The XML names its samples by bare file name, so it is written into the folder that holds them.
  WriteBytes(folder / "drumkit.xml", Bytes(xml.begin(), xml.end()));
  return (folder / "drumkit.xml").string();
}

void Import(Tmainform& main, const std::string& path) {
  // The handler is set before the action is triggered, because the modal dialog holds up trigger()
  // until it is closed.
  WhenModal<QFileDialog>([path](QWidget* dialog) {
    EXPECT_EQ(dialog->objectName(), "ImportKitDlg");
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromStdString(path));
    QTest::keyClick(edit, Qt::Key_Return);
  });
  QAction* action = main.findChild<QAction*>("ImportKit1");
  // A fatal failure here leaves this helper alone; the calling test still runs its own checks.
  ASSERT_NE(action, nullptr);
  action->trigger();
}

// Imports a kit that is taken, and returns the message the window shows about it.
std::string ImportAndReadTheMessage(Tmainform& main, const std::string& path) {
  std::string shown;
  WhenModal<QMessageBox>([&shown](QWidget* box) {
    shown = static_cast<QMessageBox*>(box)->text().toStdString();
    static_cast<QMessageBox*>(box)->accept();
  });
  Import(main, path);
  return shown;
}

using KitImport = AppTest;

TEST_F(KitImport, TheKitIsLoadedAtOnceAndTheLogNamesItsKey) {
  // "A new kit.kit" sorts before the fixture's "kit0.kit" and "kit1.kit".
  const std::string shown =
      ImportAndReadTheMessage(main(), WriteDrumkit(appDir() / "hydrogen", "A new kit"));
  EXPECT_EQ(shown, "The kit \"A new kit\" plays on digit key 1");
  EXPECT_TRUE(std::filesystem::exists(appDir() / "sounds" / "A new kit.kit"));
  ASSERT_EQ(s().kits->kitCount, 3);
  EXPECT_EQ(s().kits->kitNames[0], "A new kit");
  EXPECT_EQ(s().kits->kitNames[1], "Kit 1");
  const TSample& kick = s().kits->sampleBank[7];  // kit 1, pad 7
  ASSERT_TRUE(kick.loaded);
  EXPECT_EQ(kick.length, 300);
  EXPECT_EQ(kick.data[0], 4321);
  EXPECT_EQ(s().kits->sampleBank[8].data[0], -1234);
  EXPECT_FALSE(s().kits->sampleBank[1].loaded);
  const QStringList lines = forms().debugwin->Lines();
  EXPECT_TRUE(lines.contains("pad 7 kick: Kick (kick.wav)")) << lines.join('\n').toStdString();
  EXPECT_EQ(lines.last(), "The kit \"A new kit\" plays on digit key 1");
}

// Ten kits fill every place, so an eleventh can be written to disk but not loaded.
class TenKitsImport : public AppTest {
  int KitCount() const override { return 10; }
};

TEST_F(TenKitsImport, AKitBeyondTheTenthIsWrittenAndTheLogSaysWhyItHasNoKey) {
  const std::string shown =
      ImportAndReadTheMessage(main(), WriteDrumkit(appDir() / "hydrogen", "zz last"));
  EXPECT_TRUE(std::filesystem::exists(appDir() / "sounds" / "zz last.kit"));
  EXPECT_EQ(s().kits->kitCount, 10);
  EXPECT_EQ(s().kits->kitNames[9], "Kit 10");
  const QStringList lines = forms().debugwin->Lines();
  EXPECT_TRUE(
      lines.last().startsWith("The kit \"zz last\" is kit 11 in file-name order, beyond "
                              "the tenth: only ten kits are loaded"))
      << lines.last().toStdString();
  EXPECT_EQ(shown, lines.last().toStdString());
}

// The kit being played, and the kits of the beats in the undo history, stay the same kits
// when an imported kit sorts before them and their numbers shift.
TEST_F(KitImport, TheKitInPlayStaysInPlayWhenTheImportShiftsItsNumber) {
  Hit(Qt::Key_2);
  ASSERT_EQ(Component<QLabel>("kitlabel")->text(), "Kit 2");
  Trigger(main(), "Newbeat1");  // the beat on the second kit goes into the history
  ASSERT_EQ(Component<QLabel>("kitlabel")->text(), "Kit 1");
  ImportAndReadTheMessage(main(), WriteDrumkit(appDir() / "hydrogen", "A new kit"));
  ASSERT_EQ(s().kits->kitNames[1], "Kit 1");
  EXPECT_EQ(s().song.kitIndex, 1) << "the import switched the kit to "
                                  << s().kits->kitNames[s().song.kitIndex];
  EXPECT_EQ(Component<QLabel>("kitlabel")->text(), "Kit 1");
  ClearVoices(s());
  Hit(Qt::Key_Z);
  EXPECT_EQ(VoicesOn(kPadCount + 7), 1) << "pad 7 does not play the kit in play";
  Hit(Qt::Key_Backspace);  // the hit
  Hit(Qt::Key_Backspace);  // the new beat: back to the beat before, on its kit
  EXPECT_EQ(Component<QLabel>("kitlabel")->text(), "Kit 2");
  EXPECT_EQ(s().song.kitIndex, 2);
  Hit(Qt::Key_Backspace, Qt::ShiftModifier);
  EXPECT_EQ(Component<QLabel>("kitlabel")->text(), "Kit 1");
}

TEST_F(KitImport, ARefusedImportShowsItsMessageAndChangesNothing) {
  const std::string xml = WriteDrumkit(appDir() / "hydrogen", "");
  std::string shown;
  WhenModal<QMessageBox>([&shown](QWidget* box) {
    shown = static_cast<QMessageBox*>(box)->text().toStdString();
    static_cast<QMessageBox*>(box)->accept();
  });
  Import(main(), xml);
  EXPECT_EQ(shown, "\"" + xml + "\": drumkit.xml gives the kit no name");
  EXPECT_EQ(s().kits->kitCount, 2);
}

// The window has no --force: its message says what the user can do there.
TEST_F(KitImport, AKitOfTheSameNameIsReportedWithoutTheCommandLinesFlag) {
  const std::string xml = WriteDrumkit(appDir() / "hydrogen", "A new kit");
  ImportAndReadTheMessage(main(), xml);
  ASSERT_TRUE(std::filesystem::exists(appDir() / "sounds" / "A new kit.kit"));
  EXPECT_EQ(ImportAndReadTheMessage(main(), xml), "\"" + (appDir() / "sounds" / "").string() +
                       "\" already holds a kit named \"A new kit\"; move its kit file and "
                       "folder elsewhere to import this drumkit again");
  for (const auto& entry : std::filesystem::directory_iterator(appDir() / "sounds"))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".tamboro-import-"));
  EXPECT_EQ(s().kits->kitCount, 3);
}

}  // namespace
}  // namespace tamboro::testing
