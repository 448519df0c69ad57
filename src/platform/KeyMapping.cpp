/*
 * Turns Qt key events into virtual-key codes and pairs each release with the code its press gave.
 * VirtualKeyOf tries the key's position first and its meaning second. KeyTranslator delays
 * releases: Release parks one in held_, and the next call either hands it back or, when Press
 * recognises a repeat, drops it. Press also records its code by scan code for CodeOfRelease to
 * use.
 */
#include "platform/KeyMapping.h"

namespace tamboro {
namespace {

// xkb key codes (evdev + 8) of the keys taken by position: the digit row and the keys that
// carry , . [ ] on a US keyboard.
uint16_t CodeOfPhysicalKey(uint32_t scanCode) {
  // Scan code 10 gives '1' and 18 gives '9'; zero follows nine on the row, so 19 is handled apart.
  if (scanCode >= 10 && scanCode <= 18) return static_cast<uint16_t>('1' + (scanCode - 10));
  switch (scanCode) {
    case 19:
      return '0';
    case 34:
      return vk::kOem4;
    case 35:
      return vk::kOem6;
    case 59:
      return vk::kOemComma;
    case 60:
      return vk::kOemPeriod;
    default:
      return 0;
  }
}

// Must list the same codes as CodeOfPhysicalKey; one missing here would also be accepted from keys
// elsewhere.
bool IsTakenByPosition(uint16_t code) {
  return (code >= '0' && code <= '9') || code == vk::kOemComma || code == vk::kOemPeriod ||
         code == vk::kOem4 || code == vk::kOem6;
}

// Without a physical key (synthetic events), the US meaning of the key, shifted or not.
uint16_t CodeOfKeyMeaning(int qtKey) {
  // Qt's values for letters and digits are their ASCII codes, which the virtual keys share.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<uint16_t>(qtKey);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<uint16_t>(qtKey);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
    return static_cast<uint16_t>(vk::kF1 + (qtKey - Qt::Key_F1));
  switch (qtKey) {
    case Qt::Key_Comma:
    case Qt::Key_Less:
      return vk::kOemComma;
    case Qt::Key_Period:
    case Qt::Key_Greater:
      return vk::kOemPeriod;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
      return vk::kOem4;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
      return vk::kOem6;
    case Qt::Key_CapsLock:
      return vk::kCapital;
    case Qt::Key_Escape:
      return vk::kEscape;
    case Qt::Key_Shift:
      return vk::kShift;
    case Qt::Key_Control:
      return vk::kControl;
    case Qt::Key_Alt:
      return vk::kMenu;
    case Qt::Key_Space:
      return vk::kSpace;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return vk::kReturn;
    case Qt::Key_Tab:
      return vk::kTab;
    case Qt::Key_Backspace:
      return vk::kBack;
    case Qt::Key_Left:
      return vk::kLeft;
    case Qt::Key_Up:
      return vk::kUp;
    case Qt::Key_Right:
      return vk::kRight;
    case Qt::Key_Down:
      return vk::kDown;
    default:
      return 0;
  }
}

}  // namespace

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

uint16_t VirtualKeyOf(int qtKey, uint32_t scanCode) {
  const uint16_t physical = CodeOfPhysicalKey(scanCode);
  if (physical != 0) return physical;
  const uint16_t meaning = CodeOfKeyMeaning(qtKey);
  // A real key event names its physical key, and the digits and , . [ ] come from their place
  // only: a keypad digit or an AZERTY comma elsewhere on the keyboard selects nothing.
  if (scanCode != 0 && IsTakenByPosition(meaning)) return 0;
  return meaning;
}

KeyTranslator::PressResult KeyTranslator::Press(int qtKey, uint32_t scanCode, uint64_t timestamp) {
  PressResult result;
  if (held_) {
    // A release parked at timestamp 500 and a press of the same key at 500 cancel out as a repeat;
    // a press at 501 sends the release first.
    const bool repeat = held_->scanCode == scanCode && held_->timestamp == timestamp;
    if (!repeat) result.releaseFirst = held_->code;
    held_.reset();
  }
  result.code = VirtualKeyOf(qtKey, scanCode);
  if (scanCode != 0 && scanCode < codeOfHeldScanCode_.size())
    codeOfHeldScanCode_[scanCode] = result.code;
  return result;
}

std::optional<uint16_t> KeyTranslator::Release(int qtKey, uint32_t scanCode, bool autoRepeat,
                                               uint64_t timestamp) {
  // Taken before held_ is overwritten, or the first of two releases in a row would be lost.
  std::optional<uint16_t> due = TakeHeldRelease();
  if (!autoRepeat) held_ = HeldRelease{CodeOfRelease(qtKey, scanCode), scanCode, timestamp};
  return due;
}

// When no further key event follows, only this call gets the last release out.
std::optional<uint16_t> KeyTranslator::TakeHeldRelease() {
  if (!held_) return std::nullopt;
  const uint16_t code = held_->code;
  held_.reset();
  return code;
}

uint16_t KeyTranslator::CodeOfRelease(int qtKey, uint32_t scanCode) {
  if (scanCode != 0 && scanCode < codeOfHeldScanCode_.size() &&
      codeOfHeldScanCode_[scanCode] != 0) {
    // The press's code is reused because the key's meaning may have changed while it was down, for
    // instance by a layout switch. Clearing the entry keeps it from serving a later release.
    const uint16_t code = codeOfHeldScanCode_[scanCode];
    codeOfHeldScanCode_[scanCode] = 0;
    return code;
  }
  return VirtualKeyOf(qtKey, scanCode);
}

}  // namespace tamboro
