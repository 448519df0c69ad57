// Which pad an instrument of a Hydrogen drumkit fits, by the names real kits give their
// instruments and then by General MIDI note.

#include <gtest/gtest.h>

#include "commands/KitMapping.h"

namespace tamboro {
namespace {

// Names from drumkits in use, and the pad (1-based; 0 none) each fits plainly.
struct RealName {
  const char* name;
  int pad;
};

const RealName kRealNames[] = {
    {"Kick", 7},
    {"BassDrum", 7},
    {"c3 - bass drum 1", 7},
    {"Kick (Tama Superstar 22\")", 7},
    {"Closed HH", 1},
    {"Hi Hat Closed", 1},
    {"Sabian Hat Closed", 1},
    {"f#3 - hi-hat closed", 1},
    {"Hi Hat Opened", 2},
    {"Open HiHat", 2},
    {"Tom Low", 3},
    {"Low Tom", 3},
    {"Floor Tom", 4},
    {"Pearl Tom Floor", 4},
    {"Stick", 6},
    {"Rim Click", 6},
    {"Pearl Side Stick", 6},
    {"Hand Clap", 9},
    {"Cowbell", 5},
    {"Snare", 8},
    {"Snare Jazz", 8},
    {"Crash", 0},
    {"Ride Bell", 0},
    {"Tom Hi", 0},
};

TEST(KitMapping, RealNamesFitTheirPadPlainlyAndNoOther) {
  for (const RealName& real : kRealNames) {
    for (int pad = 0; pad < kKitPads; ++pad) {
      const int expected = pad + 1 == real.pad ? 2 : 0;
      EXPECT_EQ(NameFit(pad, real.name) == 2 ? 2 : 0, expected)
          << real.name << " on pad " << pad + 1 << " (" << PadRole(pad) << ")";
    }
  }
}

TEST(KitMapping, LooseFitsGiveWayToPlainOnes) {
  EXPECT_EQ(NameFit(0, "Hi-Hat"), 1);
  EXPECT_EQ(NameFit(0, "Pedal HH"), 0);
  EXPECT_EQ(NameFit(2, "Mid Tom"), 1);
  EXPECT_EQ(NameFit(7, "Snare Rimshot"), 1);
  // "Hi-Hat" would fit the closed hi-hat loosely, but the plainly closed one wins.
  std::vector<HydrogenInstrument> kit(3);
  kit[0].name = "Hi-Hat";
  kit[1].name = "Hat Closed";
  kit[2].name = "Snare Rimshot";
  const auto pads = MapPads(kit);
  EXPECT_EQ(pads[0], 1);
  EXPECT_EQ(pads[7], 2);
}

TEST(KitMapping, NamesFirstThenGeneralMidiNotesEachInstrumentOnce) {
  std::vector<HydrogenInstrument> kit(8);
  const char* names[] = {"Kick", "Kick 2", "Thing", "Zap", "Boom", "Snare", "Clap", "Blip"};
  for (size_t i = 0; i < kit.size(); ++i) kit[i].name = names[i];
  kit[2].midiOutNote = 56;  // cowbell's note
  kit[3].midiOutNote = 42;  // a closed hi-hat's note
  // Without notes, "Kick 2" is 36 + 1, the side stick; "Boom" 36 + 4 = 40, the electric snare,
  // whose pad "Snare" took by name.
  kit[7].midiOutNote = 36;  // the kick's note, but "Kick" took the pad by name
  const auto pads = MapPads(kit);
  const std::array<int, kKitPads> expected = {3, -1, -1, -1, 2, 1, 0, 5, 6};
  EXPECT_EQ(pads, expected);
}

TEST(KitMapping, TheDefaultNotesOfAnUnnamedKitFollowItsOrder) {
  // Without a midiOutNote an instrument's note is 36 plus its place: the kick first.
  std::vector<HydrogenInstrument> kit(12);
  for (size_t i = 0; i < kit.size(); ++i) kit[i].name = "Sound " + std::to_string(i);
  const auto pads = MapPads(kit);
  const std::array<int, kKitPads> expected = {6, 10, 11, 7, -1, 1, 0, 2, 3};
  EXPECT_EQ(pads, expected);
}

}  // namespace
}  // namespace tamboro
