/*
 * Checks how Qt key events become virtual key codes and how the repeats of a held key are told
 * apart from real releases. VirtualKeyOf is a plain function of key and scan code, so a table of
 * cases covers it. KeyTranslator keeps state between events: Release holds its code back, and the
 * next event or TakeHeldRelease hands it out. A press at the same time on the same key cancels the
 * held release instead. The order and the timestamps of the calls in each test therefore matter.
 */
#include <gtest/gtest.h>

#include "platform/KeyMapping.h"

namespace tamboro {
namespace {

// A scanCode of 0 means that the event has no physical key, as with synthetic input, and the
// meaning alone must decide. An expected value of 0 means that the key has no code.
struct KeyCase {
  const char* what;
  int qtKey;
  uint32_t scanCode;
  uint16_t expected;
};

class VirtualKey : public ::testing::TestWithParam<KeyCase> {};

// The text in what is printed on failure, since the numbers alone would not tell which layout the
// case is about.
TEST_P(VirtualKey, MapsToTheCodeOfTheKeyTable) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(VirtualKeyOf(c.qtKey, c.scanCode), c.expected) << c.what;
}

// Scan codes are xkb key codes: 10 is the key left of '2', 24 the US 'Q' position.
INSTANTIATE_TEST_SUITE_P(
    Keys, VirtualKey,
    ::testing::Values(
        KeyCase{"letter by its meaning", Qt::Key_Q, 24, 'Q'},
        KeyCase{"AZERTY A sits where US has Q", Qt::Key_A, 24, 'A'},
        KeyCase{"QWERTZ Y sits where US has Z", Qt::Key_Y, 52, 'Y'},
        KeyCase{"letter without a physical key", Qt::Key_Z, 0, 'Z'},
        KeyCase{"AZERTY digit row unshifted is '&'", Qt::Key_Ampersand, 10, '1'},
        KeyCase{"AZERTY digit row gives 0 on its last key", Qt::Key_Agrave, 19, '0'},
        KeyCase{"digit 9", Qt::Key_9, 18, '9'}, KeyCase{"synthetic digit", Qt::Key_7, 0, '7'},
        KeyCase{"Shift+comma reports '<'", Qt::Key_Less, 59, vk::kOemComma},
        KeyCase{"full stop", Qt::Key_Period, 60, vk::kOemPeriod},
        KeyCase{"left bracket", Qt::Key_BracketLeft, 34, vk::kOem4},
        KeyCase{"right bracket as a dead key elsewhere", Qt::Key_Dead_Diaeresis, 35, vk::kOem6},
        KeyCase{"synthetic comma", Qt::Key_Comma, 0, vk::kOemComma},
        KeyCase{"synthetic right brace", Qt::Key_BraceRight, 0, vk::kOem6},
        KeyCase{"Caps Lock", Qt::Key_CapsLock, 66, vk::kCapital},
        KeyCase{"Escape", Qt::Key_Escape, 9, vk::kEscape}, KeyCase{"F1", Qt::Key_F1, 67, vk::kF1},
        KeyCase{"F10", Qt::Key_F10, 76, vk::kF10}, KeyCase{"F12", Qt::Key_F12, 96, vk::kF12},
        KeyCase{"Shift", Qt::Key_Shift, 50, vk::kShift},
        KeyCase{"Control", Qt::Key_Control, 37, vk::kControl},
        KeyCase{"keypad digit with Num Lock", Qt::Key_1, 87, 0},
        KeyCase{"keypad decimal point", Qt::Key_Period, 91, 0},
        KeyCase{"AZERTY comma where US has M", Qt::Key_Comma, 58, 0},
        KeyCase{"a key the table does not know", Qt::Key_Eacute, 47, 0}));

using Due = std::optional<uint16_t>;

// A held key must look like a row of presses without releases in between. The Qt repeat flag is
// not relied on: only the first of the three later rounds is flagged, and they all give the same
// result.
TEST(KeyTranslator, ARepeatPairWithOneTimestampIsDroppedWhateverQtFlagged) {
  KeyTranslator t;
  EXPECT_EQ(t.Press(Qt::Key_Q, 24, 100).code, 'Q');
  // As X11 delivers a held key: release and press with one timestamp, flagged or not.
  uint64_t time = 600;
  for (bool flagged : {false, true, false, false}) {
    EXPECT_EQ(t.Release(Qt::Key_Q, 24, flagged, time), Due());
    const auto press = t.Press(Qt::Key_Q, 24, time);
    EXPECT_EQ(press.releaseFirst, Due()) << time;
    EXPECT_EQ(press.code, 'Q');
    time += 40;
  }
  // The loop leaves time at 760, so this release comes at 763 with no press to cancel it. It is
  // still held back at first, and TakeHeldRelease then hands it out exactly once.
  EXPECT_EQ(t.Release(Qt::Key_Q, 24, false, time + 3), Due());
  EXPECT_EQ(t.TakeHeldRelease(), Due('Q'));
  EXPECT_EQ(t.TakeHeldRelease(), Due());
}

// Only one release can be held at a time, so any event that does not cancel it must push it out
// first. Otherwise the receiver would see the new key before the old one went up.
TEST(KeyTranslator, AHeldBackReleaseGoesFirstWhenAnotherKeyComes) {
  KeyTranslator t;
  t.Press(Qt::Key_V, 55, 10);
  EXPECT_EQ(t.Release(Qt::Key_V, 55, false, 20), Due());
  // The same key pressed again later is a new press, not a repeat.
  const auto again = t.Press(Qt::Key_V, 55, 30);
  // The release came at 20 and this press at 30. The differing times make it a real second stroke,
  // so the V must go up first.
  EXPECT_EQ(again.releaseFirst, Due('V'));
  t.Release(Qt::Key_V, 55, false, 40);
  const auto other = t.Press(Qt::Key_B, 56, 40);
  // The times are equal at 40, but the keys differ, so this is no repeat.
  EXPECT_EQ(other.releaseFirst, Due('V'));
  EXPECT_EQ(other.code, 'B');
  t.Release(Qt::Key_B, 56, false, 50);
  // A second release pushes out the first one and takes its place, which is why N is still held
  // afterwards.
  EXPECT_EQ(t.Release(Qt::Key_N, 57, false, 51), Due('B'));
  EXPECT_TRUE(t.HasHeldRelease());
}

// The press stores its code under the scan code. A release that reports X on key 55 therefore
// still gives V, and the receiver never keeps a V that is stuck down.
TEST(KeyTranslator, ReleaseTakesTheCodeOfItsPressByPhysicalKey) {
  KeyTranslator t;
  // Shift+comma: the press reports '<', the release ','; a letter may change meaning too.
  EXPECT_EQ(t.Press(Qt::Key_V, 55, 1).code, 'V');
  t.Release(Qt::Key_X, 55, false, 2);
  EXPECT_EQ(t.TakeHeldRelease(), Due('V'));
  // Once released, the physical key no longer remembers the code.
  t.Release(Qt::Key_X, 55, false, 3);
  EXPECT_EQ(t.TakeHeldRelease(), Due('X'));
}

// Scan code 0 names no physical key, so the release has to find its code from the Qt key.
TEST(KeyTranslator, ReleaseWithoutPhysicalKeyUsesItsMeaning) {
  KeyTranslator t;
  EXPECT_EQ(t.Press(Qt::Key_B, 0, 1).code, 'B');
  t.Release(Qt::Key_B, 0, false, 2);
  EXPECT_EQ(t.TakeHeldRelease(), Due('B'));
}

TEST(ShiftState, CombinesModifiersAndMouseButtons) {
  EXPECT_EQ(ShiftStateOf(Qt::ShiftModifier, Qt::NoButton), ssShift);
  EXPECT_EQ(ShiftStateOf(Qt::ControlModifier | Qt::AltModifier, Qt::LeftButton),
            ssCtrl | ssAlt | ssLeft);
  EXPECT_EQ(ShiftStateOf(Qt::NoModifier, Qt::RightButton | Qt::MiddleButton), ssRight | ssMiddle);
  // A modifier without a counterpart in the shift state adds no bit.
  EXPECT_EQ(ShiftStateOf(Qt::KeypadModifier, Qt::NoButton), 0);
}

}  // namespace
}  // namespace tamboro
