// The settings dialog, the intro and About window and the keys window, opened from the main
// window's menu with the manual device.

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSlider>

#include "AppFixture.h"
#include "app/Tkeyform.h"
#include "app/Tsettings.h"

namespace tamboro::testing {
namespace {

using SecondaryWindows = AppTest;

// Compares the caption exactly, so an "&" mnemonic in a button's text would keep it from being
// found. A miss is recorded as a failure that names the wanted text.
QAbstractButton* Button(QWidget* dialog, const QString& text) {
  for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
    if (b->text() == text) return b;
  ADD_FAILURE() << text.toStdString();
  return nullptr;
}

TEST_F(SecondaryWindows, AzertyChosenInTheSettingsPlaysAZEAsTheFirstThreePads) {
  Play(5);
  // The handler is set before the menu item is triggered, because it has to be waiting when the
  // dialog opens. The checks after Trigger rely on it having closed the dialog with Ok.
  WhenModal([](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Settings");
    QTest::mouseClick(Button(dialog, "A Z E R T Y"), Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QPushButton*>("okbtn"), Qt::LeftButton);
  });
  Trigger(main(), "Settings1");
  EXPECT_EQ(s().keyboardMode, 1);
  // The place in the string is the pad: A, Z and E are pads 1 to 3. In the QWERTY map "QWEASDZXC"
  // the A key stands fourth, so the silent pad 4 below shows that the old map is no longer used.
  EXPECT_EQ(s().keyMap, "AZEQSDWXC");
  Hit(Qt::Key_A);
  Hit(Qt::Key_Z);
  Hit(Qt::Key_E);
  EXPECT_EQ(VoicesOn(1), 1);
  EXPECT_EQ(VoicesOn(2), 1);
  EXPECT_EQ(VoicesOn(3), 1);
  EXPECT_EQ(VoicesOn(4), 0);
  // Both settings are stored and the loop starts again from its beginning.
  QSettings stored(QString::fromStdString(s().settingsPath), QSettings::IniFormat);
  EXPECT_EQ(stored.value("Tamboro/keyboard").toInt(), 1);
  // The buffer length is stored on Ok even though only the keyboard was changed here.
  EXPECT_EQ(stored.value("Tamboro/bufferSize").toInt(), 1200);
  // One open is the window's start, the other the restart after Ok.
  EXPECT_EQ(device().OpenCalls(), 2);
  EXPECT_EQ(s().render.transport.tick, 0);
  EXPECT_TRUE(PullsFromTheEngine());
}

// The bar's ends, 64 and 4096 frames: the label follows at once, and the device opens with
// that block after Ok, so the card asks for periods of it.
struct BarEnd {
  // Home and End take a slider to its minimum and maximum in one key press, so the bar's range is
  // tested without a drag.
  Qt::Key key;
  int frames;
  const char* shown;
};
class BufferBar : public AppTest, public ::testing::WithParamInterface<BarEnd> {};

TEST_P(BufferBar, MovingTheBufferBarShowsTheNewLengthAndTheDeviceOpensWithIt) {
  const BarEnd& end = GetParam();
  std::string shown;
  int sizeWhileOpen = 0;
  bool offWhileOpen = false;
  WhenModal([&](QWidget* dialog) {
    EXPECT_EQ(dialog->findChild<QLabel*>("bufferlabel")->text(), "1200 (27ms.)");
    QTest::keyClick(dialog->findChild<QSlider*>("bufferbar"), end.key);
    shown = dialog->findChild<QLabel*>("bufferlabel")->text().toStdString();
    // Read before Ok is clicked: the setting follows the bar at once, while the device is opened
    // with it only after the dialog has closed.
    sizeWhileOpen = s().bufferSize;
    offWhileOpen = SoundIsOff();
    QTest::mouseClick(dialog->findChild<QPushButton*>("okbtn"), Qt::LeftButton);
  });
  Trigger(main(), "Settings1");
  EXPECT_EQ(shown, end.shown);
  EXPECT_EQ(sizeWhileOpen, end.frames);
  EXPECT_TRUE(offWhileOpen);
  EXPECT_EQ(device().OpenCalls(), 2);
  EXPECT_EQ(device().LastBlockFrames(), static_cast<uint32_t>(end.frames));
  // Two samples are rendered per frame, left and right: 64 frames give 128 values, 4096 give 8192.
  EXPECT_EQ(device().Pull().size(), static_cast<size_t>(end.frames) * 2);
}

// The frame count becomes the test's name, so two cases must not share one. At 44100 Hz, 64 frames
// last 1.45 ms and 4096 last 92.9 ms, hence the labels 1 and 93.
INSTANTIATE_TEST_SUITE_P(Ends, BufferBar,
                         ::testing::Values(BarEnd{Qt::Key_Home, 64, "64 (1ms.)"},
                                           BarEnd{Qt::Key_End, 4096, "4096 (93ms.)"}),
                         [](const auto& info) { return std::to_string(info.param.frames); });

// The label is made from the setting and not from the bar, which cannot go beyond 4096. If the
// bar's clamped position were written back when the dialog opens, Ok would store 4096 in place of
// the user's 5000.
TEST_F(SecondaryWindows, ABufferSizeOutsideTheBarIsShownAndKeptUntilTheBarMoves) {
  s().bufferSize = 5000;
  QString shown;
  int barPosition = 0;
  WhenModal([&](QWidget* dialog) {
    shown = dialog->findChild<QLabel*>("bufferlabel")->text();
    barPosition = dialog->findChild<QSlider*>("bufferbar")->value();
    QTest::mouseClick(dialog->findChild<QPushButton*>("okbtn"), Qt::LeftButton);
  });
  Trigger(main(), "Settings1");
  EXPECT_EQ(shown, "5000 (113ms.)");
  EXPECT_EQ(barPosition, 4096);
  EXPECT_EQ(s().bufferSize, 5000);
  QSettings stored(QString::fromStdString(s().settingsPath), QSettings::IniFormat);
  EXPECT_EQ(stored.value("Tamboro/bufferSize").toInt(), 5000);
}

// A block size beyond the mix buffer (a hand-edited settings file) opens the device with the
// largest block the buffer holds.
TEST_F(SecondaryWindows, ABlockSizeBeyondTheMixBufferOpensTheLargestBlockItHolds) {
  s().bufferSize = 5000;
  // Restarted without the dialog, so the limit has to be applied on the way to the device and
  // cannot depend on the bar's range.
  main().RestartPlayback();
  EXPECT_EQ(device().LastBlockFrames(), static_cast<uint32_t>(kMaxBufferSize));
  EXPECT_TRUE(PullsFromTheEngine());
}

// The cases tell rounding from cutting off and from rounding up: 700 frames last 15.87 ms and must
// give 16, not 15, while 1200 last 27.21 ms and must give 27, not 28.
TEST(BufferSizeText, RoundsTheLengthToWholeMilliseconds) {
  EXPECT_EQ(BufferSizeText(1200, 44100), "1200 (27ms.)");
  EXPECT_EQ(BufferSizeText(700, 44100), "700 (16ms.)");
  EXPECT_EQ(BufferSizeText(128, 44100), "128 (3ms.)");
  EXPECT_EQ(BufferSizeText(4096, 44100), "4096 (93ms.)");
}

TEST_F(SecondaryWindows, AFailedSettingsWriteIsShownAndTheSoundComesBack) {
  // A folder where the file should be cannot be written, whoever runs the test.
  std::filesystem::create_directory(appDir() / "settings.ini");
  QString message;
  WhenModal([&](QWidget* dialog) {
    QTest::mouseClick(dialog->findChild<QPushButton*>("okbtn"), Qt::LeftButton);
    // The second handler is set after the click on Ok, so the test counts on the message box
    // opening later than that click, once this handler has returned.
    WhenModal<QMessageBox>([&](QWidget* box) {
      message = box->findChild<QLabel*>("qt_msgbox_label")->text();
      QTest::keyClick(box, Qt::Key_Enter);
    });
  });
  Trigger(main(), "Settings1");
  EXPECT_TRUE(message.startsWith("Unable to write to")) << message.toStdString();
  // The restart must not depend on the write having succeeded, or a failed write would leave the
  // window silent.
  EXPECT_TRUE(PullsFromTheEngine());
}

TEST_F(SecondaryWindows, AboutShowsTheIntroWhileTheSoundPlaysOn) {
  bool playing = false;
  WhenModal([&](QWidget* intro) {
    EXPECT_EQ(intro, forms().introform.get());
    // Taken while the window is still open, since a check after Trigger could not tell a sound
    // that played on from one that was stopped and started again. The single open call below
    // confirms it.
    playing = PullsFromTheEngine();
    QTest::mouseClick(intro, Qt::LeftButton, {}, QPoint(5, 5));
  });
  Trigger(main(), "About1");
  EXPECT_TRUE(playing);
  EXPECT_FALSE(forms().introform->isVisible());
  EXPECT_EQ(device().OpenCalls(), 1);
}

TEST_F(SecondaryWindows, OnlyALeftClickOnTheIntroClosesIt) {
  bool openAfterOtherButtons = false;
  WhenModal([&](QWidget* intro) {
    // The picture is a child widget and gets the clicks made on it first; Qt hands those it
    // ignores to the window behind. Both are clicked, so neither path may close the window.
    for (QWidget* target : {intro, intro->findChild<QWidget*>("introImg")}) {
      QTest::mouseClick(target, Qt::RightButton, {}, QPoint(5, 5));
      QTest::mouseClick(target, Qt::MiddleButton, {}, QPoint(5, 5));
    }
    openAfterOtherButtons = intro->isVisible();
    // Closes the window if it is still open, so that Trigger can return.
    if (intro->isVisible()) QTest::mouseClick(intro, Qt::LeftButton, {}, QPoint(5, 5));
  });
  Trigger(main(), "About1");
  EXPECT_TRUE(openAfterOtherButtons);
  EXPECT_FALSE(forms().introform->isVisible());
}

TEST_F(SecondaryWindows, AnyKeyClosesTheAboutBox) {
  // Tab and Backtab normally move the focus, Escape already rejects a dialog by itself, and Shift
  // is a modifier pressed alone, so these keys take different ways through Qt. S is also a pad
  // key.
  for (int key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Escape, Qt::Key_Return, Qt::Key_Space,
                  Qt::Key_Shift, Qt::Key_F1, Qt::Key_S}) {
    bool closed = false;
    WhenModal([&](QWidget* intro) {
      QTest::keyClick(intro, static_cast<Qt::Key>(key));
      closed = !intro->isVisible();
      // A key that failed to close the window must not leave it open: it is closed here so that
      // the loop goes on to the next key.
      if (!closed) static_cast<QDialog*>(intro)->done(QDialog::Rejected);
    });
    Trigger(main(), "About1");
    EXPECT_TRUE(closed) << key;
  }
  // S plays pad 5 in the main window. The key that closes the box must not also reach that window,
  // where it would sound and be recorded.
  EXPECT_TRUE(Hits(5).empty());
  EXPECT_EQ(VoicesOn(5), 0);
}

TEST_F(SecondaryWindows, TheSettingsDialogOpensCentredOnTheMainWindow) {
  // Moved away from the middle of the screen, so that a dialog centred on the screen would not
  // pass by chance.
  main().move(30, 20);
  QPoint dialogCentre;
  WhenModal([&](QWidget* dialog) {
    dialogCentre = dialog->frameGeometry().center();
    QTest::mouseClick(dialog->findChild<QPushButton*>("okbtn"), Qt::LeftButton);
  });
  Trigger(main(), "Settings1");
  const QPoint offset = dialogCentre - main().frameGeometry().center();
  // Halving an odd width or height rounds, so one pixel in one direction is accepted.
  EXPECT_LE(offset.manhattanLength(), 1) << offset.x() << "," << offset.y();
}

TEST_F(SecondaryWindows, TheAboutBoxOpensCentredOnTheScreen) {
  main().move(30, 20);
  QRect frame;
  QRect desktop;
  WhenModal([&](QWidget* intro) {
    frame = intro->frameGeometry();
    // The available area leaves out panels and task bars, so the centre is that of the free space
    // and not of the whole screen.
    desktop = intro->screen()->availableGeometry();
    QTest::mouseClick(intro, Qt::LeftButton, {}, QPoint(5, 5));
  });
  Trigger(main(), "About1");
  EXPECT_EQ(frame.size(), QSize(320, 280));
  EXPECT_EQ(frame.center(), desktop.center())
      << frame.x() << "," << frame.y() << " on " << desktop.width() << "x" << desktop.height();
}

TEST_F(SecondaryWindows, SlogansFollowTheWebAddressEveryThreeSeconds) {
  Tintroform& intro = *forms().introform;
  auto* timer = intro.findChild<QTimer*>("payofftimer");
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 3000);
  auto* payoff = intro.findChild<QLabel*>("payoff");
  EXPECT_EQ(payoff->text(), Tintroform::kSlogans[5]);
  for (int tick = 0; tick < 9; ++tick) {
    // Fires the timer's signal by name instead of waiting three seconds. The direct connection
    // makes the label change before the call returns, so it can be read on the next line.
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    // Nine ticks pass the end of the seven slogans: ticks 0 to 6 show slogans 0 to 6, then 7 and 8
    // show 0 and 1 again. The text checked after the loop is therefore slogan 1.
    EXPECT_EQ(payoff->text(), Tintroform::kSlogans[tick % 7]) << tick;
  }
  EXPECT_EQ(payoff->text(), "Now any Tambobreak can be a Jam Battle!");
}

TEST_F(SecondaryWindows, ShowKeysPlacesTheKeysWindowBesideTheMainWindow) {
  Trigger(main(), "ShowKeys1");
  Tkeyform& keys = *forms().keyform;
  EXPECT_TRUE(keys.isVisible());
  EXPECT_EQ(keys.pos(), main().pos() + QPoint(410, 0));
  EXPECT_EQ(keys.size(), QSize(269, 340));
  QTest::mouseClick(keys.findChild<QPushButton*>("closeButton"), Qt::LeftButton);
  // Closing hides the window and keeps the object, which the reference still uses here.
  EXPECT_FALSE(keys.isVisible());
}

TEST_F(SecondaryWindows, MenuItemsHaveTheirCaptionsWithoutMnemonics) {
  const std::pair<const char*, const char*> items[] = {{"Newbeat1", "New beat"},
                                                       {"Loadbeat1", "Load beat"},
                                                       {"ImportMID1", "Import MID..."},
                                                       {"Savebeat1", "Save beat"},
                                                       {"Savebeatas1", "Save beat as..."},
                                                       {"ExportWAV1", "Export WAV"},
                                                       {"ExportWAVstems1", "Export WAV stems..."},
                                                       {"ExportMID1", "Export MID"},
                                                       {"ImportKit1", "Import kit..."},
                                                       {"Quit1", "Quit"},
                                                       {"Settings1", "Settings"},
                                                       {"ShowKeys1", "Show Keys"},
                                                       {"About1", "About"}};
  for (const auto& [name, caption] : items) {
    QAction* action = main().findChild<QAction*>(name);
    // Stops the test at a missing item, since the next lines use the pointer.
    ASSERT_NE(action, nullptr) << name;
    EXPECT_EQ(action->text(), caption);
    // Qt gives a shortcut its key before the window's own key handling, so a shortcut on a menu
    // item could take a key away from the pads.
    EXPECT_TRUE(action->shortcut().isEmpty()) << name;
  }
}

}  // namespace
}  // namespace tamboro::testing
