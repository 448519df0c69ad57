#pragma once
// The main window's buttons, switches and effect buttons: for each, the component name that
// shows it, its place, what is printed on or beside it and its colour. The background draws
// their pushed-in looks from this table and the pictures their resting looks.

#include <QColor>
#include <QRect>

#include "app/artwork/Layout.h"
#include "app/artwork/Palette.h"

namespace tamboro::artwork {

struct ButtonPart {
  const char* name;
  QRect place;
  const char* caption;
  QColor accent;
};
inline const ButtonPart kButtonParts[] = {
    {"syncbutton", layout::kSyncButton, "SYNC", kSyncAccent},
    {"clearbutton", layout::kClearButton, "CLEAR", kClearAccent},
    {"bossbutton", layout::kBossButton, "BOSS KEY", kBossAccent}};

// A switch's pictures are named name + "_on" and name + "_off".
struct SwitchPart {
  const char* name;
  QRect place;
  QRect captionPlace;
  const char* caption;
};
inline const SwitchPart kSwitchParts[] = {
    {"metro", layout::kMetroSwitch, layout::kMetroCaption, "METRONOME"},
    {"delay", layout::kDelaySwitch, layout::kDelayCaption, "DELAY"},
    {"overdrive", layout::kOverdriveSwitch, layout::kOverdriveCaption, "OVERDRIVE"}};

struct EffectPart {
  const char* name;
  QRect place;
  char letter;
  const char* caption;
  QColor accent;
};
inline const EffectPart kEffectParts[] = {
    {"vbtn", layout::kStutterButton, 'V', "ROBOTIZE", kStutterAccent},
    {"bbtn", layout::kReverseButton, 'B', "REC-N-REV", kReverseAccent},
    {"nbtn", layout::kFlangerButton, 'N', "FLANGE", kFlangerAccent}};

}  // namespace tamboro::artwork
