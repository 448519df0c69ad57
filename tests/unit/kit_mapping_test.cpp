// Which pad an instrument of a Hydrogen drumkit fits, by the words of the names real kits give
// their instruments and then by General MIDI note.

#include <gtest/gtest.h>

#include <optional>

#include "commands/KitMapping.h"

namespace tamboro {
namespace {

std::vector<bool> AllUsable(const std::vector<HydrogenInstrument>& kit) {
  return std::vector<bool>(kit.size(), true);
}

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
    {"BD", 7},
    {"Closed HH", 1},
    {"Hi Hat Closed", 1},
    {"Sabian Hat Closed", 1},
    {"f#3 - hi-hat closed", 1},
    {"HiHatClosed", 1},
    {"HHClosed", 1},
    {"OHH", 2},
    {"VariBreaks Hat 1 Cl", 1},
    {"CHH", 1},
    {"Hi Hat Opened", 2},
    {"Open HiHat", 2},
    {"Hat Op Dirty", 2},
    {"Side OHH", 2},
    {"Tom Low", 3},
    {"Low Tom", 3},
    {"Floor Tom", 4},
    {"Pearl Tom Floor", 4},
    {"Stick", 6},
    {"Rim Click", 6},
    {"Pearl Side Stick", 6},
    {"Hand Clap", 9},
    {"Cowbell", 5},
    {"misc_Cowbell", 5},
    {"Snare", 8},
    {"Snare Jazz", 8},
    {"Snare1", 8},
    {"SD", 8},
    {"Crash", 0},
    {"Ride Bell", 0},
    {"Tom Hi", 0},
    {"Tom", 0},
    {"Snare Roll", 0},
    {"Snare Rimshot", 0},
    {"Sabian Hat Semi-Open", 0},
    {"VariBreaks Hat 1 Pd", 0},
    {"Djembe1 Bass", 0},
    {"Click", 0},
    {"Drum 1", 0},
    {"Agogo Low", 0},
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

// Names that fit a pad loosely: taken when no name fits it plainly.
const RealName kLooseNames[] = {
    {"Hi-Hat", 1},  {"Hi Hat Free", 1},   {"Sabian Hat Semi-Open", 2},
    {"Tom", 3},     {"Mid Tom", 3},       {"Tom Hi", 3},
    {"Drum 1", 3},  {"Agogo Low", 5},     {"Sangban1 Bell Hit", 5},
    {"Rimshot", 6}, {"Snare Rimshot", 8}, {"Snare Roll", 8},
};

TEST(KitMapping, LooseFitsGiveWayToPlainOnes) {
  for (const RealName& loose : kLooseNames)
    EXPECT_EQ(NameFit(loose.pad - 1, loose.name), 1) << loose.name;
  EXPECT_EQ(NameFit(0, "Pedal HH"), 0);
  EXPECT_EQ(NameFit(4, "Ride Bell"), 0);  // a cymbal's bell is no cowbell
  EXPECT_EQ(NameFit(2, "Floor Tom"), 0);
  // "Hi-Hat" would fit the closed hi-hat loosely, but the plainly closed one wins.
  std::vector<HydrogenInstrument> kit(3);
  kit[0].name = "Hi-Hat";
  kit[1].name = "Hat Closed";
  kit[2].name = "Snare Rimshot";
  const auto pads = MapPads(kit, AllUsable(kit));
  EXPECT_EQ(pads[0], 1);
  EXPECT_EQ(pads[7], 2);
}

struct Named {
  Named(const char* n, std::optional<int> note = std::nullopt) : name(n), midiOutNote(note) {}
  const char* name;
  std::optional<int> midiOutNote;
};

// Drumkits of Debian's hydrogen-drumkits and hydrogen-data, their instruments in order (with
// their midiOutNote where the drumkit gives one), and the instrument each pad gets ("" none).
struct RealKit {
  const char* name;
  std::vector<Named> instruments;
  std::array<const char*, kKitPads> pads;
};

const RealKit kRealKits[] = {
    // no name fits the toms, the side stick or the cowbell; their notes by place in the list are
    // kicks' and a hat's, which have their own pads
    {"ElectricEmpireKit",
     {{"Kick Lite 1"},   {"Kick Lite 2"},      {"Kick Low 1"}, {"Kick Low 2"}, {"Kick Nz"},
      {"Kick Old"},      {"Kick Power"},       {"Kick Ring"},  {"Kick Stomp"}, {"Kick Dist"},
      {"Kick Hard 1"},   {"Kick Hard 2"},      {"Click"},      {"Snare 1"},    {"Snare 2"},
      {"Snare 3"},       {"Snare Low"},        {"Snare Ring"}, {"Clap"},       {"Clap Hard"},
      {"Hat Closed Bs"}, {"Hat Closed Dirty"}, {"Hat Low"},    {"Hat Ring 1"}, {"Hat Ring 2"},
      {"Hat Op Dirty"},  {"Hat Op Phaser"},    {"Conga 1"},    {"Conga 2"},    {"Drum 1"},
      {"Drum 2"},        {"Whistle"}},
     {"Hat Closed Bs", "Hat Op Dirty", "Drum 1", "Drum 2", "", "", "Kick Lite 1", "Snare 1",
      "Clap"}},
    // "Tom" by name, not "Snare Roll" by place; the cowbell's note by place is a numbered
    // instrument's, which has no sample in the drumkit, so the import leaves it out
    {"BJA_Pacific",
     {{"BassDrum"},
      {"Snare"},
      {"Hi Hat Closed"},
      {"Hi Hat Opened"},
      {"Tom"},
      {"Floor Tom"},
      {"Crash Left"},
      {"Crash Right"},
      {"Ride Bell"},
      {"Ride"},
      {"Ride 2"},
      {"Snare Roll"},
      {"Snare Dry"},
      {"Hi Hat Free"},
      {"15"},
      {"23"},
      {"24"},
      {"25"},
      {"26"},
      {"27"},
      {"28"},
      {"29"},
      {"30"},
      {"31"},
      {"32"},
      {"26"},
      {"27"},
      {"28"},
      {"29"},
      {"30"},
      {"31"},
      {"32"}},
     {"Hi Hat Closed", "Hi Hat Opened", "Tom", "Floor Tom", "28", "", "BassDrum", "Snare", ""}},
    // "Op" is open, "Pd" the pedal
    {"VariBreaks",
     {{"VariBreaks Kick 1"},
      {"VariBreaks Kick 2"},
      {"VariBreaks Kick 3"},
      {"VariBreaks Snare 1"},
      {"VariBreaks Snare 2"},
      {"VariBreaks Snare 3"},
      {"VariBreaks Tom Low"},
      {"VariBreaks Tom Mid"},
      {"VariBreaks Tom Hi"},
      {"VariBreaks Hat 1 Cl"},
      {"VariBreaks Hat 1 Pd"},
      {"VariBreaks Hat 1 Op"},
      {"VariBreaks Hat 2 Cl"},
      {"VariBreaks Hat 3 Cl"},
      {"VariBreaks Drum 1"},
      {"VariBreaks Drum 2"}},
     {"VariBreaks Hat 1 Cl", "VariBreaks Hat 1 Op", "VariBreaks Tom Low", "VariBreaks Tom Mid", "",
      "", "VariBreaks Kick 1", "VariBreaks Snare 1", ""}},
    // its Ride has the cowbell's note, but a cymbal is no cowbell and a bell by name comes first;
    // its Stick has the clap's note, but is a stick
    {"ForzeeStereo",
     {{"Kick (Tama Superstar 22\")", 35},
      {"Tom Low (Tama Superstar 16\")", 41},
      {"Tom Mid (Tama Superstar 13\")", 45},
      {"Tom High (Tama Superstar 12\")", 50},
      {"Snare (Pearl Free Floating Maple 14x3.5)", 40},
      {"Snare Rimshot (Pearl Free Floating Maple 14x3.5)", 38},
      {"Snare 2 (Pearl Free Floating Maple 14x3.5)", 47},
      {"Snare 2 Rimshot (Pearl Free Floating Maple 14x3.5)", 48},
      {"Rim Click (Pearl Free Floating Maple 14x3.5)", 37},
      {"Hi-Hat Closed (Paiste Alpha Metal edge 14\")", 42},
      {"Hi-Hat Open (Paiste Alpha Metal edge 14\")", 46},
      {"Hi-Hat Semiopen (Paiste Alpha Metal edge 14\")", 81},
      {"Hi-Hat Pedal (Paiste Alpha Metal edge 14\")", 44},
      {"Ride (Custom, Zagrebin 22\")", 56},
      {"Ride Bell (Custom, Zagrebin 22\")", 53},
      {"Ride Bow (Custom, Zagrebin 22\")", 51},
      {"China (Paiste Alpha 18\")", 52},
      {"Crash/Ride (Paiste Rude Crash/Ride 18\")", 57},
      {"Crash/Ride Bell (Paiste Rude Crash/Ride 18\")", 56},
      {"Crash/Ride Bow (Paiste Rude Crash/Ride 18\")", 59},
      {"Crash (Paiste Rude Thin 18\")", 49},
      {"Splash (Paiste Rude 10\")", 55},
      {"Tambourine (Pearl PTM-10GH)", 54},
      {"Tambourine Pedal (Pearl PTM-10GH)", 80},
      {"Agogo Low (Pearl ECB-23)", 68},
      {"Agogo High (Pearl ECB-23)", 67},
      {"Stick", 39}},
     {"Hi-Hat Closed (Paiste Alpha Metal edge 14\")", "Hi-Hat Open (Paiste Alpha Metal edge 14\")",
      "Tom Low (Tama Superstar 16\")", "Tom Mid (Tama Superstar 13\")", "Agogo Low (Pearl ECB-23)",
      "Rim Click (Pearl Free Floating Maple 14x3.5)", "Kick (Tama Superstar 22\")",
      "Snare (Pearl Free Floating Maple 14x3.5)", ""}},
    // open, not semi-open; the tom of the note nearest the low tom
    {"The Black Pearl 1.0",
     {{"Pearl Kick", 60},
      {"Pearl Side Stick", 60},
      {"Pearl Snare", 60},
      {"Hand Clap", 60},
      {"Pearl Snare Rimshot", 60},
      {"Pearl Tom Floor", 60},
      {"Sabian Hat Closed", 60},
      {"Pearl Tom 2", 60},
      {"Sabian Hat Pedal", 60},
      {"Pearl Tom 1", 60},
      {"Sabian Hat Semi-Open", 60},
      {"Sabian Hat Open", 60},
      {"Sabian Hat Swish", 60},
      {"Sabian Hat Choke", 60},
      {"Cowbell", 60},
      {"Paiste Ride", 60},
      {"Paiste Bell", 60},
      {"Paiste Ride Flink", 60},
      {"Sabian Crash", 60},
      {"Sabian Crash Flink", 60},
      {"Zildjian Splash", 60},
      {"Zildjian Splash Choke", 60}},
     {"Sabian Hat Closed", "Sabian Hat Open", "Pearl Tom 2", "Pearl Tom Floor", "Cowbell",
      "Pearl Side Stick", "Pearl Kick", "Pearl Snare", "Hand Clap"}},
    // hats and kicks stay off the toms and the side stick
    {"HardElectro1",
     {{"Kick 1"},
      {"Kick 2"},
      {"Kick 3"},
      {"Snare"},
      {"Clap 1"},
      {"Clap 2"},
      {"Closed HH 1"},
      {"Closed HH 2"},
      {"Closed HH 3"},
      {"Closed HH 4"},
      {"Open HH"},
      {"Side HH"},
      {"Side OHH"},
      {"Zap 1"},
      {"Zap 2"},
      {"FX"}},
     {"Closed HH 1", "Open HH", "", "", "", "", "Kick 1", "Snare", "Clap 1"}},
    // a roll is a snare only loosely
    {"Millo_MultiLayered3",
     {{"Kick"},      {"Stick"},   {"Snare Roll"}, {""},       {"Snare Rock"}, {"Tom Low"},
      {"Closed HH"}, {"Tom Mid"}, {"Pedal HH"},   {"Tom Hi"}, {"Open HH"},    {"Cowbell"},
      {"Ride Jazz"}, {"Crash"},   {""},           {""},       {"17"},         {"18"},
      {"19"},        {"20"},      {"21"},         {"22"},     {"23"},         {"24"},
      {"25"},        {"26"},      {"27"},         {"28"},     {"29"},         {"30"},
      {"31"},        {"32"}},
     {"Closed HH", "Open HH", "Tom Low", "Tom Mid", "Cowbell", "Stick", "Kick", "Snare Rock", ""}},
    // the note the drumkit gives decides between two kicks
    {"TR808EmulationKit",
     {{"Kick Long", 35},
      {"Kick Short", 36},
      {"Snare 1", 38},
      {"Snare 2", 40},
      {"Clap", 39},
      {"Tom Low", 43},
      {"Tom Mid", 45},
      {"Tom Hi", 48},
      {"Closed Hat", 42},
      {"Pedal Hat", 44},
      {"Open Hat", 46},
      {"Cymbal", 49},
      {"Shaker", 70},
      {"Conga", 63},
      {"Clave", 75},
      {"Cowbell", 56}},
     {"Closed Hat", "Open Hat", "Tom Low", "Tom Mid", "Cowbell", "", "Kick Short", "Snare 1",
      "Clap"}},
    // likewise between two toms
    {"GMRockKit",
     {{"Kick", 36},
      {"Stick", 37},
      {"Snare", 38},
      {"Hand Clap", 39},
      {"Snare Rimshot", 40},
      {"Floor Tom", 41},
      {"Hat Closed", 42},
      {"Tom 2", 43},
      {"Hat Pedal", 44},
      {"Tom 1", 45},
      {"Hat Open", 46},
      {"Cowbell", 56},
      {"Ride", 51},
      {"Crash", 49},
      {"Ride 2", 59},
      {"Splash", 55},
      {"Hat Semi-Open", 82},
      {"Bell", 53}},
     {"Hat Closed", "Hat Open", "Tom 1", "Floor Tom", "Cowbell", "Stick", "Kick", "Snare",
      "Hand Clap"}},
};

TEST(KitMapping, RealDrumkitsGetTheirInstrumentsByName) {
  for (const RealKit& real : kRealKits) {
    std::vector<HydrogenInstrument> kit;
    for (const Named& named : real.instruments) {
      kit.emplace_back();
      kit.back().name = named.name;
      kit.back().midiOutNote = named.midiOutNote;
    }
    const auto pads = MapPads(kit, AllUsable(kit));
    for (int pad = 0; pad < kKitPads; ++pad) {
      EXPECT_EQ(pads[pad] < 0 ? "" : kit[pads[pad]].name, real.pads[pad])
          << real.name << ", pad " << pad + 1 << " (" << PadRole(pad) << ")";
    }
  }
}

TEST(KitMapping, NamesFirstThenGeneralMidiNotesEachInstrumentOnce) {
  std::vector<HydrogenInstrument> kit(8);
  const char* names[] = {"Kick", "Kick 2", "Thing", "Zap", "Boom", "Snare", "Clap", "Blip"};
  for (size_t i = 0; i < kit.size(); ++i) kit[i].name = names[i];
  kit[2].midiOutNote = 56;  // cowbell's note
  kit[3].midiOutNote = 42;  // a closed hi-hat's note
  // Without notes, "Kick 2" is 36 + 1, the side stick's note, but a kick, and the kick has
  // its pad; "Boom" is 36 + 4 = 40, the electric snare, whose pad "Snare" took by name.
  kit[7].midiOutNote = 36;  // the kick's note, but "Kick" took the pad by name
  const auto pads = MapPads(kit, AllUsable(kit));
  const std::array<int, kKitPads> expected = {3, -1, -1, -1, 2, -1, 0, 5, 6};
  EXPECT_EQ(pads, expected);
}

TEST(KitMapping, TheDefaultNotesOfAnUnnamedKitFollowItsOrder) {
  // Without a midiOutNote an instrument's note is 36 plus its place: the kick first.
  std::vector<HydrogenInstrument> kit(12);
  for (size_t i = 0; i < kit.size(); ++i) kit[i].name = "Sound " + std::to_string(i);
  const auto pads = MapPads(kit, AllUsable(kit));
  const std::array<int, kKitPads> expected = {6, 10, 11, 7, -1, 1, 0, 2, 3};
  EXPECT_EQ(pads, expected);
}

TEST(KitMapping, AnInstrumentThatCannotPlayLeavesItsPadToTheNextThatFits) {
  std::vector<HydrogenInstrument> kit(6);
  const char* names[] = {"Kick", "Kick 2", "Cowbell", "Agogo", "Snare", "Ride"};
  for (size_t i = 0; i < kit.size(); ++i) kit[i].name = names[i];
  kit[5].midiOutNote = 56;  // the cowbell's note, but a cymbal
  struct Case {
    std::vector<bool> usable;
    std::array<int, kKitPads> pads;
  };
  const Case cases[] = {
      {{true, true, true, true, true, true}, {-1, -1, -1, -1, 2, -1, 0, 4, -1}},
      // The kick's next is the other kick; the cowbell's a bell.
      {{false, true, false, true, true, true}, {-1, -1, -1, -1, 3, -1, 1, 4, -1}},
      // Nothing else fits: the pads stay empty, and no kick becomes a snare.
      {{false, false, false, false, false, true}, {-1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {{true, true, true, true, false, true}, {-1, -1, -1, -1, 2, -1, 0, -1, -1}},
  };
  for (const Case& c : cases) EXPECT_EQ(MapPads(kit, c.usable), c.pads);
}

}  // namespace
}  // namespace tamboro
