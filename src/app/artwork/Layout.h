#pragma once
// Where the main window's components sit on its 400 x 390 client area: the one table the
// window places them by, the artwork is drawn to and the end-to-end tests click. The
// background and the effect bar are drawn to line up with these places: the pictures cover
// them exactly.

#include <QRect>
#include <string_view>

namespace tamboro::artwork::layout {

inline constexpr QRect kBackground{0, 0, 400, 340};
inline constexpr QRect kEffectBar{0, 340, 400, 50};
inline constexpr QRect kWindow{0, 0, 400, 390};

// The four labels that the display panels carry.
inline constexpr QRect kTempoLabel{152, 16, 32, 19};
inline constexpr QRect kBarLabel{206, 16, 24, 19};
inline constexpr QRect kGrooveLabel{269, 16, 83, 19};
inline constexpr QRect kKitLabel{47, 16, 83, 19};

inline constexpr QRect kLamp{338, 56, 22, 22};
inline constexpr QRect kQuantize{42, 61, 79, 11};

inline constexpr QRect kSyncButton{286, 196, 76, 46};
inline constexpr QRect kClearButton{286, 243, 76, 46};
inline constexpr QRect kBossButton{286, 290, 76, 46};

inline constexpr QRect kMetroSwitch{286, 105, 26, 27};
inline constexpr QRect kDelaySwitch{286, 133, 26, 27};
inline constexpr QRect kOverdriveSwitch{286, 161, 26, 27};
// The click areas over the switches' printed captions.
inline constexpr QRect kMetroCaption{312, 107, 49, 20};
inline constexpr QRect kDelayCaption{312, 135, 49, 20};
inline constexpr QRect kOverdriveCaption{312, 163, 49, 20};

// Pad p (1..9) sits in row (p - 1) / 3 and column (p - 1) % 3.
inline constexpr QRect PadPlace(int pad) {
  return QRect(38 + 80 * ((pad - 1) % 3), 104 + 80 * ((pad - 1) / 3), 72, 73);
}
// The QWERTY letter printed on pad p, whatever the layout.
inline constexpr char kPadLetters[] = "QWEASDZXC";

inline constexpr QRect kStutterButton{105, 348, 35, 35};
inline constexpr QRect kReverseButton{205, 348, 35, 35};
inline constexpr QRect kFlangerButton{305, 348, 35, 35};

// Every component of the main window by name.
struct Place {
  std::string_view name;
  QRect rect;
};
inline constexpr Place kPlaces[] = {
    {"excel", kWindow},
    {"background", kBackground},
    {"tempolabel", kTempoLabel},
    {"barlabel", kBarLabel},
    {"groovelabel", kGrooveLabel},
    {"kitlabel", kKitLabel},
    {"blueled", kLamp},
    {"greenled", kLamp},
    {"yellowled", kLamp},
    {"quant0", kQuantize},
    {"quant4", kQuantize},
    {"quant8", kQuantize},
    {"quant16", kQuantize},
    {"syncbutton", kSyncButton},
    {"clearbutton", kClearButton},
    {"bossbutton", kBossButton},
    {"metro_off", kMetroSwitch},
    {"metro_on", kMetroSwitch},
    {"delay_off", kDelaySwitch},
    {"delay_on", kDelaySwitch},
    {"overdrive_off", kOverdriveSwitch},
    {"overdrive_on", kOverdriveSwitch},
    {"metro_label", kMetroCaption},
    {"delay_label", kDelayCaption},
    {"overdrive_label", kOverdriveCaption},
    {"q_off", PadPlace(1)},
    {"q_on", PadPlace(1)},
    {"q_lit", PadPlace(1)},  // the light over the pad while it sounds
    {"w_off", PadPlace(2)},
    {"w_on", PadPlace(2)},
    {"w_lit", PadPlace(2)},
    {"e_off", PadPlace(3)},
    {"e_on", PadPlace(3)},
    {"e_lit", PadPlace(3)},
    {"a_off", PadPlace(4)},
    {"a_on", PadPlace(4)},
    {"a_lit", PadPlace(4)},
    {"s_off", PadPlace(5)},
    {"s_on", PadPlace(5)},
    {"s_lit", PadPlace(5)},
    {"d_off", PadPlace(6)},
    {"d_on", PadPlace(6)},
    {"d_lit", PadPlace(6)},
    {"z_off", PadPlace(7)},
    {"z_on", PadPlace(7)},
    {"z_lit", PadPlace(7)},
    {"x_off", PadPlace(8)},
    {"x_on", PadPlace(8)},
    {"x_lit", PadPlace(8)},
    {"c_off", PadPlace(9)},
    {"c_on", PadPlace(9)},
    {"c_lit", PadPlace(9)},
    {"fxback", kEffectBar},
    {"vbtn", kStutterButton},
    {"bbtn", kReverseButton},
    {"nbtn", kFlangerButton},
};

// The place of the named component; an empty rectangle for a name the window does not have.
constexpr QRect PlaceOf(std::string_view name) {
  for (const Place& place : kPlaces)
    if (place.name == name) return place.rect;
  return QRect();
}

}  // namespace tamboro::artwork::layout
