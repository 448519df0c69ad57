#pragma once
// Keyboard input as the key handlers see it: Windows virtual-key codes and a shift-state
// set. Letters follow the current layout; the digit row and the four punctuation keys of
// the key table follow the physical key, so they work the same on every layout. Used on the
// GUI thread only.

#include <QtCore/qnamespace.h>

#include <array>
#include <cstdint>
#include <optional>

namespace tamboro {

// Virtual-key codes the key table uses.
namespace vk {
constexpr uint16_t kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kShift = 0x10, kControl = 0x11,
                   kMenu = 0x12, kCapital = 0x14, kEscape = 0x1B, kSpace = 0x20, kLeft = 0x25,
                   kUp = 0x26, kRight = 0x27, kDown = 0x28, kF1 = 0x70, kF10 = 0x79, kF12 = 0x7B,
                   kOemComma = 0xBC, kOemPeriod = 0xBE, kOem4 = 0xDB, kOem6 = 0xDD;
}  // namespace vk

// The set of modifier keys and mouse buttons held, one bit each.
using TShiftState = uint8_t;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32,
                      ssDouble = 64;

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

// The virtual-key code of a key event: `qtKey` as Qt reports it, `scanCode` the platform's
// code of the physical key (the X11 / xkb key code; 0 when unknown). 0 when the key has none.
uint16_t VirtualKeyOf(int qtKey, uint32_t scanCode);

// Turns the key events of one window into key-downs and key-ups. X11 reports a held key as
// pairs of release and press with one timestamp, and Qt flags only some of them as
// auto-repeats (it looks for the press only among the events already read). So a release
// is held back: a press of the same physical key with the same timestamp makes it an
// auto-repeat and drops it, any other key event lets it go first, and otherwise the caller
// lets it go a moment later (TakeHeldRelease). A held key is thus a run of key-downs and one
// key-up. A release gets the code of its press, matched by the physical key: with
// Shift+comma the press reports '<' and the release ','.
class KeyTranslator {
 public:
  struct PressResult {
    std::optional<uint16_t> releaseFirst;  // a held-back release of another key, due first
    uint16_t code = 0;                     // the key-down's code; 0 when the key has none
  };

  PressResult Press(int qtKey, uint32_t scanCode, uint64_t timestamp);
  // The code of a release that was due before this one; the release itself is held back.
  std::optional<uint16_t> Release(int qtKey, uint32_t scanCode, bool autoRepeat,
                                  uint64_t timestamp);
  // The held-back release, now that no press has followed it.
  std::optional<uint16_t> TakeHeldRelease();
  bool HasHeldRelease() const { return held_.has_value(); }

 private:
  struct HeldRelease {
    uint16_t code;
    uint32_t scanCode;
    uint64_t timestamp;
  };
  uint16_t CodeOfRelease(int qtKey, uint32_t scanCode);

  std::array<uint16_t, 256> codeOfHeldScanCode_{};
  std::optional<HeldRelease> held_;
};

}  // namespace tamboro
