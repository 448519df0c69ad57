// When the sound is off and when it comes back: boss mode, dialogs, restarts, quitting from a
// dialog, MIDI notes that arrive meanwhile, keys held while another window takes the keyboard,
// and the lamps as the sound is rendered. With the manual device, whose periods the test pulls.

#include <QAction>
#include <QPushButton>
#include <QSettings>
#include <functional>

#include "AppFixture.h"
#include "app/Tsettings.h"
#include "formats/BeatFile.h"
#include "platform/ManualMidiInput.h"

namespace tamboro::testing {
namespace {

class SoundOnAndOff : public AppTest {
 protected:
  void BeforeShow() override {
    auto input = std::make_unique<ManualMidiInput>(std::vector<std::string>{});
    midi_ = input.get();
    main().AttachMidiInput(std::move(input));
  }
  // Settings opened from the menu and closed with its Ok button; `meanwhile` runs while the
  // dialog is up.
  void SettingsOk(std::function<void()> meanwhile = [] {}) {
    WhenModal([meanwhile](QWidget* dialog) {
      meanwhile();
      QTest::mouseClick(dialog->findChild<QPushButton*>("okbtn"), Qt::LeftButton);
    });
    Trigger(main(), "Settings1");
  }
  void Boss() {
    PressOn("bossbutton");
    ReleaseOn("bossbutton");
  }
  ManualMidiInput* midi_ = nullptr;
};

TEST_F(SoundOnAndOff, AMenuCommandInBossModeKeepsTheSoundOff) {
  Play(4);
  Boss();
  ASSERT_TRUE(main().bossMode());
  ASSERT_TRUE(SoundIsOff());
  const int opened = device().OpenCalls();
  SettingsOk();
  EXPECT_TRUE(SoundIsOff()) << "the sound came back behind the spreadsheet";
  EXPECT_EQ(device().OpenCalls(), opened);
  Click("excel");
  EXPECT_TRUE(PullsFromTheEngine());
}

// Every restart (the settings' Ok, a file command) plays the loop again from its first tick:
// the period after it is the very first one the card played.
TEST_F(SoundOnAndOff, ARestartPlaysTheLoopAgainFromItsFirstTick) {
  const std::vector<int16_t> start = device().Pull();
  ASSERT_FALSE(Silent(start));
  for (int restart = 0; restart < 3; ++restart) {
    Play(5 + 7 * restart);
    ASSERT_GT(s().render.transport.tick, 0) << restart;
    main().RestartPlayback();
    EXPECT_EQ(device().OpenCalls(), 2 + restart);
    EXPECT_EQ(device().Pull(), start) << restart;
  }
}

// While a dialog has the sound off nothing renders; notes that arrive meanwhile are dropped:
// they neither sound at once when it comes back nor are recorded at the loop's start.
TEST_F(SoundOnAndOff, MidiNotesWhileTheSoundIsOffAreDropped) {
  s().song.metronomeOn = false;
  Play(4);
  ClearGrid(s());
  bool offMeanwhile = false;
  SettingsOk([this, &offMeanwhile] {
    for (int i = 0; i < 3; ++i) midi_->Send({0x99, 36, 100});
    offMeanwhile = SoundIsOff();
  });
  EXPECT_TRUE(offMeanwhile) << "the engine played while the dialog was up";
  for (int period = 0; period < 6; ++period)
    EXPECT_TRUE(Silent(device().Pull())) << "a dropped note sounds in period " << period;
  EXPECT_TRUE(Hits(7).empty());
  EXPECT_EQ(VoicesOn(7), 0);
  // A note while playing still plays, from the first frame of the next period.
  midi_->Send({0x99, 36, 100});
  const std::vector<int16_t> next = device().Pull();
  EXPECT_EQ(Hits(7).size(), 1u);
  ASSERT_FALSE(next.empty());
  EXPECT_NE(next[0], 0);
}

// Quitting ends the dialog's event loop: its handler neither stores the settings nor brings
// the sound back.
TEST_F(SoundOnAndOff, AQuitFromInsideTheSettingsSavesNothingAndLeavesTheSoundOff) {
  Play(4);
  SettingsOk([this] { main().Quit1Click(); });
  EXPECT_FALSE(std::filesystem::exists(appDir() / "settings.ini"));
  EXPECT_TRUE(SoundIsOff());
}

// A key held while a dialog takes the keyboard is released there: the window forgets it, so
// the next press plays.
TEST_F(SoundOnAndOff, AKeyHeldWhenAnotherWindowTakesTheKeyboardPlaysAgainAfter) {
  s().song.metronomeOn = false;
  Play(4);
  Press(Qt::Key_Q);
  ASSERT_EQ(main().heldKeyCount(), 1);
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(&main(), &deactivate);
  EXPECT_EQ(main().heldKeyCount(), 0);
  ClearVoices(s());
  Press(Qt::Key_Q);
  EXPECT_EQ(VoicesOn(1), 1) << "the press after the dialog made no sound";
  Release(Qt::Key_Q);
}

// A held effect key that another window takes the keyboard from is let go as its release
// would: the effect stops (the reverse plays out, released) and its button is up again.
struct HeldEffectCase {
  int key;
  const char* button;
  bool RenderState::*on;  // true while the effect is held
};
constexpr HeldEffectCase kHeldEffects[] = {{Qt::Key_V, "vbtn", &RenderState::stutterOn},
                                           {Qt::Key_B, "bbtn", nullptr},
                                           {Qt::Key_N, "nbtn", &RenderState::flangerOn}};

TEST_F(SoundOnAndOff, AnEffectKeyHeldWhenAnotherWindowTakesTheKeyboardIsLetGo) {
  Play(4);
  for (const HeldEffectCase& effect : kHeldEffects) {
    SCOPED_TRACE(effect.button);
    Press(effect.key);
    ASSERT_FALSE(Visible(effect.button));
    if (effect.on) {
      ASSERT_TRUE(s().render.*effect.on);
    }
    s().render.reverseReleased = false;
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&main(), &deactivate);
    EXPECT_TRUE(Visible(effect.button)) << "the button stays pressed";
    if (effect.on) {
      EXPECT_FALSE(s().render.*effect.on) << "the effect sounds on";
    } else {
      EXPECT_TRUE(s().render.reverseReleased) << "the reverse is never released";
    }
    EXPECT_EQ(main().heldKeyCount(), 0);
    // The release that comes later, in the other window's place, changes nothing.
    Release(effect.key);
    EXPECT_TRUE(Visible(effect.button));
  }
}

// Behind the spreadsheet the keys type into it: nothing plays, records or changes, also
// with an effect key held from before. A click on the spreadsheet brings the window back.
TEST_F(SoundOnAndOff, KeysTypedBehindTheSpreadsheetChangeNothing) {
  s().song.quantize = 0;
  s().song.beatGrid[2][40] = 3;
  Play(4);
  Press(Qt::Key_N);
  ASSERT_TRUE(s().render.flangerOn);
  Boss();
  ASSERT_TRUE(main().bossMode());
  EXPECT_FALSE(s().render.flangerOn) << "a held effect sounds on behind the spreadsheet";
  Release(Qt::Key_N);
  const BeatBytes before = EncodeBeat(BeatOfState(s()));
  ClearVoices(s());
  const int groove = s().song.grooveIndex;
  const int undoSteps = s().undo.UndoCount();
  // "zxc sales q3", Shift+A, Ctrl+S, and every other kind of key the drums know.
  const int typed[] = {Qt::Key_Z,         Qt::Key_X,           Qt::Key_C,
                       Qt::Key_Space,     Qt::Key_S,           Qt::Key_A,
                       Qt::Key_L,         Qt::Key_E,           Qt::Key_S,
                       Qt::Key_Space,     Qt::Key_Q,           Qt::Key_3,
                       Qt::Key_V,         Qt::Key_B,           Qt::Key_N,
                       Qt::Key_Escape,    Qt::Key_F3,          Qt::Key_Comma,
                       Qt::Key_Period,    Qt::Key_BracketLeft, Qt::Key_BracketRight,
                       Qt::Key_Backspace, Qt::Key_CapsLock};
  for (const int key : typed) Hit(key);
  Hit(Qt::Key_A, Qt::ShiftModifier);
  Hit(Qt::Key_S, Qt::ControlModifier);
  Press(Qt::Key_V);
  EXPECT_EQ(EncodeBeat(BeatOfState(s())), before) << "the beat changed behind the spreadsheet";
  for (int pad = 1; pad < kSampleBankSize; ++pad) EXPECT_EQ(VoicesOn(pad), 0) << pad;
  EXPECT_EQ(s().song.grooveIndex, groove);
  EXPECT_EQ(s().undo.UndoCount(), undoSteps);
  EXPECT_FALSE(s().render.stutterOn || s().render.flangerOn || s().render.reverseArmed);
  EXPECT_TRUE(Visible("vbtn"));
  EXPECT_EQ(main().heldKeyCount(), 0);
  EXPECT_TRUE(SoundIsOff());
  Release(Qt::Key_V);
  Click("excel");
  EXPECT_FALSE(main().bossMode());
  EXPECT_TRUE(PullsFromTheEngine());
  Hit(Qt::Key_Z);
  EXPECT_EQ(VoicesOn(7), 1) << "the keys do not play again after the spreadsheet";
}

// The lamps show what the card has played: each rendering publishes them, the lamp timer
// shows the last, and nothing else moves them. After SYNC they follow the loop's first beat
// once it is heard.
TEST_F(SoundOnAndOff, TheLampsFollowThePeriodsPlayed) {
  auto anyLamp = [this] {
    return Visible("blueled") || Visible("greenled") || Visible("yellowled");
  };
  // The second beat's lamp (blue) comes on with the period it falls in.
  int periods = 0;
  for (; periods < 100 && !Visible("blueled"); ++periods) {
    EXPECT_FALSE(Visible("blueled"));
    Play(1);
    ShowLamps();
  }
  ASSERT_TRUE(Visible("blueled"));
  ASSERT_GT(periods, 1);
  for (const char* lamp : {"blueled", "greenled", "yellowled"}) Component(lamp)->hide();
  ShowLamps();
  EXPECT_FALSE(anyLamp()) << "lamps shown again with no period played";
  PressOn("syncbutton");
  ReleaseOn("syncbutton");
  ShowLamps();
  EXPECT_FALSE(anyLamp()) << "the rewound loop's lamps shown before it was heard";
  Play(1);
  ShowLamps();
  EXPECT_TRUE(Visible("greenled"));
}

}  // namespace
}  // namespace tamboro::testing
