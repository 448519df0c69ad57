/*
 * Finds the pad for a drum note, trying the pads' own notes first and a small table of
 * neighbouring notes second.
 */
#include "formats/PadNotes.h"

namespace tamboro {
namespace {

struct NeighbourNote {
  uint8_t note;
  int pad;
};

// Pad 7's own note is 36; 35 joins it here.
constexpr NeighbourNote kNeighbours[] = {{35, 7}, {40, 8}, {44, 1}, {41, 4}, {45, 3}, {48, 3}};

}  // namespace

int PadOfNote(uint8_t note) {
  for (int pad = 1; pad <= kPadCount; ++pad)
    if (padNoteNumbers[pad - 1] == note) return pad;
  for (const NeighbourNote& neighbour : kNeighbours)
    if (neighbour.note == note) return neighbour.pad;
  return 0;
}

}  // namespace tamboro
