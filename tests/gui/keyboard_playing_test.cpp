// Playing and recording with the keyboard, the effect keys and the control keys of the main
// window, through real key events.

#include "AppFixture.h"
#include "app/Tkeyform.h"

namespace tamboro::testing {
namespace {

using KeyboardPlaying = AppTest;

// No key is pressed in the body: the checks read the state the fixture hands over, so they hold
// only if start-up left behind no voice, no recorded hit and no held key.
TEST_F(KeyboardPlaying, TheKeyThatClosesTheIntroPlaysNothing) {
  EXPECT_FALSE(forms().introform->isVisible());
  EXPECT_EQ(VoicesOn(1), 0);
  EXPECT_TRUE(Hits(1).empty());
  EXPECT_EQ(main().heldKeyCount(), 0);
}

TEST_F(KeyboardPlaying, AHeldPadKeyPlaysAndRecordsOnceUntilReleased) {
  // 16 and the later 40 are both multiples of the starting quantize of 8, so rounding leaves them
  // alone and the recorded columns equal the clock ticks.
  s().render.transport.tick = 16;
  Press(Qt::Key_W);
  Repeat(main().centralWidget(), Qt::Key_W, 6);
  // The clock moves while the key stays down. If a repeat were taken for a new press, it would
  // record at 40 and Hits(2) would already hold two columns below.
  s().render.transport.tick = 40;
  Repeat(main().centralWidget(), Qt::Key_W, 2);
  LetReleaseGo();
  EXPECT_EQ(VoicesOn(2), 1);
  EXPECT_EQ(Hits(2), std::vector<int>{16});
  EXPECT_EQ(main().heldKeyCount(), 1);
  Release(Qt::Key_W);
  EXPECT_EQ(main().heldKeyCount(), 0);
  // After a real release the same key counts as a new press, so a second voice starts and column
  // 40 joins column 16.
  Press(Qt::Key_W);
  EXPECT_EQ(VoicesOn(2), 2);
  EXPECT_EQ(Hits(2), (std::vector<int>{16, 40}));
}

// A key pressed between two periods sounds from the first frame of the next one.
TEST_F(KeyboardPlaying, APadKeyIsHeardFromTheFirstFrameOfTheNextPeriod) {
  // Metronome, delay and voices still sounding are all removed first, so that any nonzero sample
  // after the key can come only from the pad.
  s().song.metronomeOn = false;
  s().song.delayOn = false;
  ClearVoices(s());
  ASSERT_TRUE(Silent(device().Pull())) << "silent before the key";
  Hit(Qt::Key_A);
  const std::vector<int16_t> heard = device().Pull();
  // A period is 1200 frames of two samples each, so heard[0] and heard[1] are the two channels of
  // the very first frame.
  ASSERT_EQ(heard.size(), 1200u * 2);
  EXPECT_NE(heard[0], 0);
  EXPECT_NE(heard[1], 0);
  // The test kit's samples are shorter than a period: the next one is silent again.
  EXPECT_TRUE(Silent(device().Pull()));
}

// One position of the clock and the grid column its hit must get. A column counts ticks from the
// start of the loop, 128 to a bar, so bar 2 begins at column 256.
struct QuantizeCase {
  int quantize, barCount, bar, tick;
  int expectedColumn;
  // True when rounding pushes the hit over the end of its bar: tick 125 on a grid of 32 is 3.9
  // steps, which rounds to 4 steps, or tick 128.
  bool carried;
};

class QuantizedRecording : public AppTest, public ::testing::WithParamInterface<QuantizeCase> {};

// With a grid of 8, tick 4 is 0.5 steps and goes to 0, tick 12 is 1.5 steps and goes to 2, and
// tick 20 is 2.5 steps and also goes to 2, so the last two both land on column 16. The bar then
// wraps by the loop length: bar 3 of a two-bar loop counts as bar 1, giving 128 + 40 = 168.
TEST_P(QuantizedRecording, RoundsTheClockToTheGridHalfToEven) {
  const QuantizeCase& c = GetParam();
  s().song.quantize = c.quantize;
  s().song.barCount = c.barCount;
  s().render.transport.bar = c.bar;
  s().render.transport.tick = c.tick;
  // Both flags are set by hand, so this hit erases nothing and a carried flag found afterwards was
  // raised by this hit.
  s().render.barErasePending = false;
  s().render.noteCarriedOver = false;
  Hit(Qt::Key_E);
  EXPECT_EQ(Hits(3), std::vector<int>{c.expectedColumn});
  EXPECT_EQ(s().render.noteCarriedOver, c.carried);
}

TEST_P(QuantizedRecording, ErasesTheBarWhereTheHitLands) {
  const QuantizeCase& c = GetParam();
  s().song.quantize = c.quantize;
  s().song.barCount = c.barCount;
  s().render.transport.bar = c.bar;
  s().render.transport.tick = c.tick;
  // An old take off every grid step, in each bar of the loop.
  constexpr int kOldTick = 51;
  // Row 2 belongs to pad 3, and a filled cell holds the pad's number counted from one.
  for (int bar = 0; bar < c.barCount; ++bar) s().song.beatGrid[2][bar * 128 + kOldTick] = 3;
  s().render.barErasePending = true;
  Hit(Qt::Key_E);
  // The erased bar follows from the rounded column, not from the clock. At bar 0, tick 125, with a
  // grid of 32, the hit lands on column 128, so bar 1 loses its old note while bar 0 keeps column
  // 51.
  const int erasedBar = c.expectedColumn / 128;
  std::vector<int> expected;
  // The list is built bar by bar because Hits gives its columns in ascending order. For a hit on
  // column 128 in two bars it becomes 51, 128.
  for (int bar = 0; bar < c.barCount; ++bar) {
    if (bar == erasedBar)
      expected.push_back(c.expectedColumn);
    else
      expected.push_back(bar * 128 + kOldTick);
  }
  EXPECT_EQ(Hits(3), expected);
  EXPECT_FALSE(s().render.barErasePending);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuantizedRecording,
    ::testing::Values(QuantizeCase{8, 1, 0, 4, 0, false},      // tie goes down to the even step
                      QuantizeCase{8, 1, 0, 12, 16, false},    // tie goes up to the even step
                      QuantizeCase{8, 1, 0, 20, 16, false},    //
                      QuantizeCase{0, 1, 0, 77, 77, false},    // off: the tick itself
                      QuantizeCase{32, 2, 0, 125, 128, true},  // into the next bar
                      QuantizeCase{32, 2, 1, 125, 0, true},    // past the loop's end
                      QuantizeCase{16, 4, 2, 3, 256, false},
                      QuantizeCase{0, 2, 3, 40, 168, false}));  // bar 3 of a loop cut to 2

TEST_F(KeyboardPlaying, AfterTheLoopShrankBelowThePlayingBarAHitLandsInsideTheLoop) {
  s().song.quantize = 0;
  s().song.barCount = 4;
  s().render.transport.bar = 3;
  s().render.transport.tick = 40;
  constexpr int kOldTick = 51;
  for (int bar = 0; bar < 4; ++bar) s().song.beatGrid[2][bar * 128 + kOldTick] = 3;
  Hit(Qt::Key_BracketLeft);
  // Without the shorter loop the hit would belong at 3 * 128 + 40 = 424 and the wrap would not be
  // tested, so the test stops here if the key had no effect.
  ASSERT_EQ(s().song.barCount, 3);
  // The erase is armed after the bar count has changed, so it is the pad hit that uses it up.
  s().render.barErasePending = true;
  Hit(Qt::Key_E);
  // Tick 40 of bar 3 is tick 40 of bar 0 in a loop of three bars; bar 3 keeps its take.
  EXPECT_EQ(Hits(3), (std::vector<int>{40, 128 + kOldTick, 256 + kOldTick, 384 + kOldTick}));
}

TEST_F(KeyboardPlaying, TheFirstHitOfABarErasesOnlyThatPadsBar) {
  s().song.barCount = 2;
  s().song.quantize = 0;
  // Columns 5 and 60 lie in bar 0 and 130 is tick 2 of bar 1, so a hit at tick 30 must remove the
  // first two and spare the third.
  for (int c : {5, 60, 130}) s().song.beatGrid[0][c] = 1;
  // Pad 2 has a note in the same bar, which shows that the erase stays within the row of the pad
  // that was hit.
  s().song.beatGrid[1][60] = 2;
  s().render.barErasePending = true;
  s().render.transport.tick = 30;
  Hit(Qt::Key_Q);
  EXPECT_EQ(Hits(1), (std::vector<int>{30, 130}));
  EXPECT_EQ(Hits(2), std::vector<int>{60});
  EXPECT_FALSE(s().render.barErasePending);
  // The first hit has used up the pending erase, so this one adds to the bar and column 30
  // survives.
  s().render.transport.tick = 90;
  Hit(Qt::Key_Q);
  EXPECT_EQ(Hits(1), (std::vector<int>{30, 90, 130}));
}

TEST_F(KeyboardPlaying, CtrlRecordsAFlamWithTwoGraceNotesWrappingRound) {
  s().song.quantize = 0;
  s().render.transport.tick = 1;
  Hit(Qt::Key_D, Qt::ControlModifier);
  // The grace notes go 2 and 4 ticks before the hit. From tick 1 that gives -1 and -3, which wrap
  // in the 128-tick loop to 127 and 125.
  EXPECT_EQ(Hits(6), (std::vector<int>{1, 125, 127}));
  // The grace notes are only recorded: the key press itself starts a single voice.
  EXPECT_EQ(VoicesOn(6), 1);
}

TEST_F(KeyboardPlaying, ShiftMutesThePadWithoutPlayingAndPlayingUnmutes) {
  s().song.quantize = 0;
  s().render.transport.tick = 8;
  Hit(Qt::Key_S, Qt::ShiftModifier);
  // padEnabled counts from zero while VoicesOn and Hits count pads from one, so index 4 here is
  // pad 5 below.
  EXPECT_FALSE(s().song.padEnabled[4]);
  EXPECT_TRUE(Visible("s_off"));
  EXPECT_FALSE(Visible("s_on"));
  EXPECT_EQ(VoicesOn(5), 0);
  EXPECT_TRUE(Hits(5).empty());
  // The same key without Shift does two things at once: it turns the pad back on and plays it.
  Hit(Qt::Key_S);
  EXPECT_TRUE(s().song.padEnabled[4]);
  EXPECT_TRUE(Visible("s_on"));
  EXPECT_EQ(VoicesOn(5), 1);
}

TEST_F(KeyboardPlaying, ShiftWithAHeldPadKeyTogglesTheMuteOnEveryRepeat) {
  SendKey(main().centralWidget(), QEvent::KeyPress, Qt::Key_S, Qt::ShiftModifier);
  for (int pair = 0; pair < 2; ++pair) {
    // The release and the press of a repeat pair carry the same time stamp, and the fixture's key
    // clock moves on by 40 before each pair.
    const uint64_t time = keyTime_ += 40;
    SendKey(main().centralWidget(), QEvent::KeyRelease, Qt::Key_S, Qt::ShiftModifier, true, time);
    SendKey(main().centralWidget(), QEvent::KeyPress, Qt::Key_S, Qt::ShiftModifier, true, time);
  }
  // The first press mutes, the first repeat unmutes and the second mutes again. The repeat sent
  // below is the fourth toggle and leaves the pad enabled.
  EXPECT_FALSE(s().song.padEnabled[4]);
  // A press with Shift takes no place among the held keys, which is why its repeats are not
  // filtered out as those of a playing key are.
  EXPECT_EQ(main().heldKeyCount(), 0);
  SendKey(main().centralWidget(), QEvent::KeyPress, Qt::Key_S, Qt::ShiftModifier, true);
  EXPECT_TRUE(s().song.padEnabled[4]);
  Release(Qt::Key_S, Qt::ShiftModifier);
  EXPECT_EQ(main().heldKeyCount(), 0);
  EXPECT_EQ(VoicesOn(5), 0);
  EXPECT_TRUE(Hits(5).empty());
}

TEST_F(KeyboardPlaying, DigitsSelectKitsThatAreLoaded) {
  ASSERT_EQ(s().kits->kitCount, 2);
  Hit(Qt::Key_2);
  EXPECT_EQ(s().song.kitIndex, 1);
  EXPECT_EQ(Component<QLabel>("kitlabel")->text(), "Kit 2");
  Hit(Qt::Key_Z);
  // Voices are numbered through all kits, nine pads to a kit, so pad 7 of the second kit is 9 + 7
  // = 16.
  EXPECT_EQ(VoicesOn(9 + 7), 1);
  // Key 3 asks for index 2, but only two kits are loaded. The selection then goes to the first kit
  // instead of staying on the second.
  Hit(Qt::Key_3);
  EXPECT_EQ(s().song.kitIndex, 0);
  // Key 0 stands for the tenth kit, which is not loaded here either, so the index remains 0.
  Hit(Qt::Key_0);
  EXPECT_EQ(s().song.kitIndex, 0);
}

// Overrides the fixture's number of kits, so that each digit key, 0 included, has a kit to select.
class TenKits : public AppTest {
  int KitCount() const override { return 10; }
};

TEST_F(TenKits, ZeroSelectsTheTenthKit) {
  ASSERT_EQ(s().kits->kitCount, 10);
  Hit(Qt::Key_0);
  EXPECT_EQ(s().song.kitIndex, 9);
  EXPECT_EQ(Component<QLabel>("kitlabel")->text(), "Kit 10");
}

TEST_F(KeyboardPlaying, TapTempoFollowsEveryFourthTap) {
  for (int tap = 1; tap <= 5; ++tap) {
    Hit(Qt::Key_CapsLock);
    // Four taps 500 ms apart give 60000 / 500 = 120 beats per minute. Taps 1 to 3 leave the
    // starting 100, and the fifth changes nothing because it only begins the next group.
    EXPECT_EQ(s().song.tempo, tap >= 4 ? 120 : 100) << "tap " << tap;
    now_ += 500;
  }
  EXPECT_EQ(Component<QLabel>("tempolabel")->text(), "120");
}

TEST_F(KeyboardPlaying, HoldingVStuttersAndPressesItsButtonUntilRelease) {
  Press(Qt::Key_V);
  EXPECT_TRUE(s().render.stutterOn);
  // A hidden button picture is how the window shows that the button is pressed.
  EXPECT_FALSE(Visible("vbtn"));
  Repeat(main().centralWidget(), Qt::Key_V, 3);
  // The effect has to outlast both the repeats and this wait; only the real release further down
  // may end it.
  LetReleaseGo();
  EXPECT_TRUE(s().render.stutterOn);
  EXPECT_FALSE(Visible("vbtn"));
  Release(Qt::Key_V);
  EXPECT_FALSE(s().render.stutterOn);
  EXPECT_TRUE(Visible("vbtn"));
}

TEST_F(KeyboardPlaying, ReverseAndFlangerKeysArmWhileHeld) {
  Press(Qt::Key_B);
  EXPECT_TRUE(s().render.reverseArmed);
  EXPECT_FALSE(Visible("bbtn"));
  Press(Qt::Key_N);
  EXPECT_TRUE(s().render.flangerOn);
  // The two channels of the flanger must run at different rates.
  EXPECT_EQ(s().render.flangerLeft.rate == s().render.flangerRight.rate, false);
  Release(Qt::Key_B);
  // Letting go of B is seen in a flag of its own, whereas letting go of N clears flangerOn
  // directly.
  EXPECT_TRUE(s().render.reverseReleased);
  EXPECT_TRUE(Visible("bbtn"));
  Release(Qt::Key_N);
  EXPECT_FALSE(s().render.flangerOn);
  EXPECT_TRUE(Visible("nbtn"));
}

// A release can report another key than its press: a layout switched while a key is held
// releases the new layout's character of that place. The release still ends the key that
// was pressed, found by its place.
struct ChangedReleaseCase {
  // Becomes the name of the test case, so it must be unique and may hold only letters, digits and
  // underscores.
  const char* what;
  int pressed;
  uint32_t scanCode;
  int released;
  int pad;  // 0: the stutter key
};

class ChangedRelease : public AppTest, public ::testing::WithParamInterface<ChangedReleaseCase> {
 protected:
  // Press and release carry the same scan code whatever key they name, which is the only thing
  // that ties the two together. Each event is 10 later than the one before.
  void Send(QEvent::Type type, int qtKey) {
    QKeyEvent event(type, qtKey, Qt::NoModifier, GetParam().scanCode, 0, 0);
    event.setTimestamp(keyTime_ += 10);
    QApplication::sendEvent(main().centralWidget(), &event);
  }
};

TEST_P(ChangedRelease, EndsTheKeyOfItsPress) {
  const ChangedReleaseCase& c = GetParam();
  Send(QEvent::KeyPress, c.pressed);
  ASSERT_EQ(main().heldKeyCount(), 1);
  Send(QEvent::KeyRelease, c.released);
  LetReleaseGo();
  EXPECT_EQ(main().heldKeyCount(), 0);
  EXPECT_FALSE(s().render.stutterOn);
  EXPECT_TRUE(Visible("vbtn"));
  // The key is free again: its next press is no repeat.
  Send(QEvent::KeyPress, c.pressed);
  EXPECT_EQ(main().heldKeyCount(), 1);
  // Two voices, or the stutter being on again, prove that the second press was taken as a new one
  // and not swallowed as a repeat of a key still held.
  if (c.pad != 0)
    EXPECT_EQ(VoicesOn(c.pad), 2);
  else
    EXPECT_TRUE(s().render.stutterOn);
}

// In the first case the released A is itself the key of pad 4, so looking up the release by its
// letter would end the wrong key and leave Q held.
INSTANTIATE_TEST_SUITE_P(
    All, ChangedRelease,
    ::testing::Values(
        ChangedReleaseCase{"PadReleasedAsTheAzertyLetterOfItsPlace", Qt::Key_Q, 24, Qt::Key_A, 1},
        // Qt names a Cyrillic letter by its code point: U+041C on the place of V.
        ChangedReleaseCase{"StutterReleasedAsACyrillicLetter", Qt::Key_V, 55, 0x041C, 0}),
    [](const ::testing::TestParamInfo<ChangedReleaseCase>& info) { return info.param.what; });

TEST_F(KeyboardPlaying, TempoKeysStepWithinFiftyToFiveHundred) {
  // Starting at 100, fifty presses reach the lower limit and the last ten must change nothing.
  for (int i = 0; i < 60; ++i) Hit(Qt::Key_Comma);
  EXPECT_EQ(s().song.tempo, 50);
  s().song.tempo = 499;
  Hit(Qt::Key_Period);
  Hit(Qt::Key_Period);
  EXPECT_EQ(s().song.tempo, 500);
  EXPECT_EQ(Component<QLabel>("tempolabel")->text(), "500");
}

TEST_F(KeyboardPlaying, BracketsChangeTheBarCountAndANewBarCopiesBarZero) {
  s().song.beatGrid[7][10] = 8;
  Hit(Qt::Key_BracketRight);
  EXPECT_EQ(s().song.barCount, 2);
  // The note at tick 10 of bar 0 is copied to column 138 when the second bar is added.
  EXPECT_EQ(s().song.beatGrid[7][128 + 10], 8);
  EXPECT_EQ(Component<QLabel>("barlabel")->text(), "2");
  Hit(Qt::Key_BracketLeft);
  // The second press finds one bar left and must not go below it.
  Hit(Qt::Key_BracketLeft);
  EXPECT_EQ(s().song.barCount, 1);
  s().song.barCount = 16;
  s().song.beatGrid[7][15 * 128 + 3] = 8;
  Hit(Qt::Key_BracketRight);
  EXPECT_EQ(s().song.barCount, 16);
  // Column 138 is still there although the loop shrank to one bar, since removing a bar leaves its
  // notes in the grid. Column 1923 shows that a press at the limit of 16 copies nothing over the
  // last bar.
  EXPECT_EQ(Hits(8), (std::vector<int>{10, 138, 15 * 128 + 3}));
}

TEST_F(KeyboardPlaying, EscapeStepsTheQuantizeAndFunctionKeysPickGrooves) {
  Hit(Qt::Key_Escape);
  EXPECT_EQ(s().song.quantize, 16);
  // The pictures are named after the steps in a bar, the variable after the ticks in a step: 128 /
  // 16 = 8.
  EXPECT_TRUE(Visible("quant8"));
  Hit(Qt::Key_F10);
  EXPECT_EQ(s().song.grooveIndex, 9);
  EXPECT_EQ(Component<QLabel>("groovelabel")->text(), "Fusion 7/8");
  Hit(Qt::Key_F7);
  EXPECT_EQ(Component<QLabel>("groovelabel")->text(), "D&B");
}

TEST_F(KeyboardPlaying, NoKeyOpensTheMenu) {
  Press(Qt::Key_Alt, Qt::AltModifier);
  Release(Qt::Key_Alt, Qt::NoModifier);
  EXPECT_EQ(main().menuBar()->activeAction(), nullptr) << "Alt";
  // F10 and Alt with a letter are the usual ways into a menu bar, and here both must leave it
  // closed.
  Hit(Qt::Key_F10);
  Hit(Qt::Key_F, Qt::AltModifier);
  EXPECT_EQ(main().menuBar()->activeAction(), nullptr);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(KeyboardPlaying, SixteenHeldKeysBlockEveryKeyUntilOneIsReleased) {
  // Nine pad keys and three effect keys make twelve of the sixteen places.
  const int keys[] = {Qt::Key_Q, Qt::Key_W, Qt::Key_E, Qt::Key_A, Qt::Key_S, Qt::Key_D,
                      Qt::Key_Z, Qt::Key_X, Qt::Key_C, Qt::Key_V, Qt::Key_B, Qt::Key_N};
  for (int key : keys) Press(key);
  // Four more held pads of another layout's letters would be needed; fill from the table.
  ASSERT_EQ(main().heldKeyCount(), 12);
  s().keyMap = "QWEASDZXC";
  for (uint16_t extra : {'F', 'G', 'H', 'J'}) {
    // Each extra letter becomes the first pad's key just before it is pressed, so it counts as a
    // pad key and takes a further place: 12 + 4 = 16.
    s().keyMap[0] = static_cast<char>(extra);
    uint16_t key = extra;
    main().FormKeyDown(key, 0);
  }
  ASSERT_EQ(main().heldKeyCount(), 16);
  Hit(Qt::Key_Escape);
  // The quantize is still at its starting value, so even a key that plays nothing is ignored while
  // all places are taken.
  EXPECT_EQ(s().song.quantize, 8);
  Release(Qt::Key_V);
  Hit(Qt::Key_Escape);
  EXPECT_EQ(s().song.quantize, 16);
}

TEST_F(KeyboardPlaying, KeysTypedIntoTheKeysWindowPlayTheDrums) {
  forms().keyform->show();
  // The events go to the other window, but voices, held keys and quantize are read from the main
  // one: both windows share a single keyboard state.
  SendKey(forms().keyform.get(), QEvent::KeyPress, Qt::Key_X, Qt::NoModifier);
  EXPECT_EQ(VoicesOn(8), 1);
  Repeat(forms().keyform.get(), Qt::Key_X, 2);
  SendKey(forms().keyform.get(), QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier);
  LetReleaseGo();
  EXPECT_EQ(VoicesOn(8), 1);
  EXPECT_EQ(main().heldKeyCount(), 0);
  // Escape steps the quantize and does not close the window.
  SendKey(forms().keyform.get(), QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  EXPECT_EQ(s().song.quantize, 16);
  EXPECT_TRUE(forms().keyform->isVisible());
}

TEST_F(KeyboardPlaying, EffectButtonsActLikeTheirKeysAndPadPicturesOnlyMute) {
  PressOn("bbtn");
  EXPECT_FALSE(Visible("bbtn"));
  EXPECT_TRUE(s().render.reverseArmed);
  // A button pressed with the mouse takes a place among the held keys just as its key would.
  EXPECT_EQ(main().heldKeyCount(), 1);
  ReleaseOn("bbtn");
  EXPECT_TRUE(Visible("bbtn"));
  EXPECT_TRUE(s().render.reverseReleased);
  EXPECT_EQ(main().heldKeyCount(), 0);

  PressOn("c_on");
  // While the mouse is down neither picture of the pad shows; the mute changes only on release.
  EXPECT_FALSE(Visible("c_on"));
  EXPECT_FALSE(Visible("c_off"));
  ReleaseOn("c_on");
  EXPECT_FALSE(s().song.padEnabled[8]);
  EXPECT_TRUE(Visible("c_off"));
  EXPECT_EQ(VoicesOn(9), 0);
  Click("c_off");
  EXPECT_TRUE(s().song.padEnabled[8]);
  EXPECT_TRUE(Visible("c_on"));
}

// The press hides the picture under the pointer, and its release must still reach that
// picture, also when the pointer has left it.
TEST_F(KeyboardPlaying, APictureHiddenByItsPressStillGetsTheRelease) {
  PressOn("nbtn");
  EXPECT_TRUE(s().render.flangerOn);
  EXPECT_FALSE(Visible("nbtn"));
  ReleaseOn("tempolabel");
  EXPECT_FALSE(s().render.flangerOn);
  EXPECT_TRUE(Visible("nbtn"));
  EXPECT_EQ(main().heldKeyCount(), 0);
  // A click on the tempo label raises the tempo by ten, so an unchanged 100 shows that the release
  // did not act on the label under the pointer.
  EXPECT_EQ(s().song.tempo, 100);

  PressOn("a_on");
  ReleaseOn("a_on");
  EXPECT_FALSE(s().song.padEnabled[3]);
  EXPECT_TRUE(Visible("a_off"));
}

}  // namespace
}  // namespace tamboro::testing
