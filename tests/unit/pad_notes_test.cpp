// The notes a MIDI controller sends, to the pads they play.

#include <gtest/gtest.h>

#include <map>

#include "formats/PadNotes.h"

namespace tamboro {
namespace {

TEST(PadNotes, EveryNotePlaysItsPadOrNone) {
  // Each pad's exported note, and the neighbours controllers send for the same drums.
  const std::map<int, int> expected = {{42, 1}, {46, 2}, {47, 3}, {43, 4}, {56, 5},
                                       {37, 6}, {36, 7}, {38, 8}, {39, 9}, {35, 7},
                                       {40, 8}, {44, 1}, {41, 4}, {45, 3}, {48, 3}};
  for (int note = 0; note < 256; ++note) {
    const auto found = expected.find(note);
    EXPECT_EQ(PadOfNote(static_cast<uint8_t>(note)), found == expected.end() ? 0 : found->second)
        << "note " << note;
  }
}

TEST(PadNotes, APadsExportedNotePlaysThatPad) {
  for (int pad = 1; pad <= kPadCount; ++pad) EXPECT_EQ(PadOfNote(padNoteNumbers[pad - 1]), pad);
}

}  // namespace
}  // namespace tamboro
