#include <gtest/gtest.h>

#include "platform/KeyMapping.h"

namespace tamboro {
namespace {

struct KeyCase {
  const char* what;
  int qtKey;
  uint32_t scanCode;
  uint16_t expected;
};

class VirtualKey : public ::testing::TestWithParam<KeyCase> {};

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
        KeyCase{"a key the table does not know", Qt::Key_Eacute, 47, 0}));

TEST(KeyTranslator, DropsAutoRepeatReleasesSoAHeldKeyEndsWithOneRelease) {
  KeyTranslator t;
  EXPECT_EQ(t.Press(Qt::Key_Q, 24), 'Q');
  for (int repeat = 0; repeat < 3; ++repeat) {
    EXPECT_EQ(t.Release(Qt::Key_Q, 24, true), std::nullopt);
    EXPECT_EQ(t.Press(Qt::Key_Q, 24), 'Q');
  }
  EXPECT_EQ(t.Release(Qt::Key_Q, 24, false), std::optional<uint16_t>('Q'));
}

TEST(KeyTranslator, ReleaseTakesTheCodeOfItsPressByPhysicalKey) {
  KeyTranslator t;
  // The layout changed between press and release (a letter key that turned into another).
  EXPECT_EQ(t.Press(Qt::Key_V, 55), 'V');
  EXPECT_EQ(t.Release(Qt::Key_X, 55, false), std::optional<uint16_t>('V'));
  // Once released, the physical key no longer remembers the code.
  EXPECT_EQ(t.Release(Qt::Key_X, 55, false), std::optional<uint16_t>('X'));
}

TEST(KeyTranslator, ReleaseWithoutPhysicalKeyUsesItsMeaning) {
  KeyTranslator t;
  EXPECT_EQ(t.Press(Qt::Key_B, 0), 'B');
  EXPECT_EQ(t.Release(Qt::Key_B, 0, false), std::optional<uint16_t>('B'));
}

TEST(ShiftState, CombinesModifiersAndMouseButtons) {
  EXPECT_EQ(ShiftStateOf(Qt::ShiftModifier, Qt::NoButton), ssShift);
  EXPECT_EQ(ShiftStateOf(Qt::ControlModifier | Qt::AltModifier, Qt::LeftButton),
            ssCtrl | ssAlt | ssLeft);
  EXPECT_EQ(ShiftStateOf(Qt::NoModifier, Qt::RightButton | Qt::MiddleButton), ssRight | ssMiddle);
  EXPECT_EQ(ShiftStateOf(Qt::KeypadModifier, Qt::NoButton), 0);
}

}  // namespace
}  // namespace tamboro
