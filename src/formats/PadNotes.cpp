#include "formats/PadNotes.h"

namespace tamboro {

int PadOfNote(uint8_t note) {
  if (note == 0) return 0;  // 0 ends a pad's neighbours, and is no drum
  for (int pad = 1; pad <= kPadCount; ++pad)
    if (padDrumNotes[pad - 1].note == note) return pad;
  for (int pad = 1; pad <= kPadCount; ++pad)
    for (const uint8_t alike : padDrumNotes[pad - 1].alike)
      if (alike == note) return pad;
  return 0;
}

}  // namespace tamboro
