// The File menu through the window: its dialogs and boxes answer the beat commands, and the
// sound stops and comes back around them.

#include <QFileDialog>
#include <QLineEdit>

#include "AppFixture.h"

namespace tamboro::testing {
namespace {

using FileMenu = AppTest;

void Trigger(Tmainform& main, const char* item) {
  QAction* action = main.findChild<QAction*>(item);
  ASSERT_NE(action, nullptr) << item;
  action->trigger();
}

// Types `path` into the next file dialog named `name` and accepts it.
void AnswerFileDialog(const char* name, const std::string& path) {
  WhenModal<QFileDialog>([name, path](QWidget* dialog) {
    EXPECT_EQ(dialog->objectName(), name);
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromStdString(path));
    QTest::keyClick(edit, Qt::Key_Return);
  });
}

TEST_F(FileMenu, SaveAsAndLoadBringTheBeatBack) {
  s().beatGrid[4][12] = 5;
  s().tempo = 133;
  const std::string path = (appDir() / "mine").string();
  AnswerFileDialog("SaveDlg", path);
  Trigger(main(), "Savebeatas1");
  // The default extension is added to a name typed without one.
  ASSERT_TRUE(std::filesystem::exists(path + ".tambo"));
  EXPECT_EQ(std::filesystem::file_size(path + ".tambo"), 18464u);
  EXPECT_EQ(device().OpenCalls(), 2);
  EXPECT_EQ(device().InFlight(), 3u);

  Trigger(main(), "Newbeat1");
  EXPECT_TRUE(Hits(5).empty());
  EXPECT_EQ(s().tempo, 100);

  AnswerFileDialog("LoadDlg", path + ".tambo");
  Trigger(main(), "Loadbeat1");
  EXPECT_EQ(Hits(5), std::vector<int>{12});
  EXPECT_EQ(s().tempo, 133);
  EXPECT_EQ(Component<QLabel>("tempolabel")->text(), "133");
  EXPECT_EQ(device().OpenCalls(), 3);
}

TEST_F(FileMenu, CancellingTheLoadDialogRestartsTheSoundAndKeepsTheBeat) {
  s().beatGrid[0][0] = 1;
  WhenModal<QFileDialog>([](QWidget* dialog) { static_cast<QFileDialog*>(dialog)->reject(); });
  Trigger(main(), "Loadbeat1");
  EXPECT_EQ(Hits(1), std::vector<int>{0});
  EXPECT_TRUE(main().WaveOut().IsOpen());
  EXPECT_EQ(device().InFlight(), 3u);
}

}  // namespace
}  // namespace tamboro::testing
