#include "commands/KitMapping.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "formats/PadNotes.h"

namespace tamboro {

namespace {

constexpr const char* kRoles[kKitPads] = {
    "closed hi-hat", "open hi-hat", "low tom", "floor tom", "cowbell",
    "side stick",    "kick",        "snare",   "clap",
};

// What the words of an instrument's name say about it.
enum Tag : uint32_t {
  kHat = 1u << 0,
  kClosed = 1u << 1,
  kOpen = 1u << 2,
  kHalfOpen = 1u << 3,
  kPedal = 1u << 4,
  kTom = 1u << 5,
  kLow = 1u << 6,
  kFloor = 1u << 7,
  kDrum = 1u << 8,
  kKick = 1u << 9,
  kBass = 1u << 10,
  kSnare = 1u << 11,
  kRim = 1u << 12,
  kRoll = 1u << 13,
  kClick = 1u << 14,
  kStick = 1u << 15,
  kClap = 1u << 16,
  kCowbell = 1u << 17,
  kBell = 1u << 18,
  kCymbal = 1u << 19,
};

struct WordTags {
  const char* word;
  uint32_t tags;
};

// The words real kits name their instruments with, in lower case.
constexpr WordTags kWords[] = {
    {"hat", kHat},
    {"hats", kHat},
    {"hihat", kHat},
    {"hh", kHat},
    {"chh", kHat | kClosed},
    {"ohh", kHat | kOpen},
    {"closed", kClosed},
    {"close", kClosed},
    {"cl", kClosed},
    {"open", kOpen},
    {"opened", kOpen},
    {"op", kOpen},
    {"semi", kHalfOpen},
    {"semiopen", kHalfOpen | kOpen},
    {"half", kHalfOpen},
    {"pedal", kPedal},
    {"pd", kPedal},
    {"foot", kPedal},
    {"tom", kTom},
    {"toms", kTom},
    {"low", kLow},
    {"lo", kLow},
    {"floor", kFloor},
    {"drum", kDrum},
    {"kick", kKick},
    {"bd", kKick},
    {"bassdrum", kKick},
    {"bass", kBass},
    {"snare", kSnare},
    {"sd", kSnare},
    {"rim", kRim},
    {"rimshot", kRim},
    {"roll", kRoll},
    {"click", kClick},
    {"rimclick", kRim | kClick},
    {"stick", kStick},
    {"sidestick", kStick},
    {"clap", kClap},
    {"claps", kClap},
    {"handclap", kClap},
    {"cowbell", kCowbell},
    {"bell", kBell},
    {"agogo", kBell},
    {"ride", kCymbal},
    {"crash", kCymbal},
    {"cymbal", kCymbal},
    {"splash", kCymbal},
    {"china", kCymbal},
};

// A name fits a role when its words carry every tag of `all` and none of `none`.
struct NameRule {
  int pad;
  int fit;
  uint32_t all;
  uint32_t none;
};

constexpr NameRule kNameRules[] = {
    {0, 2, kHat | kClosed, kOpen},
    {0, 1, kHat, kOpen | kPedal | kHalfOpen},
    {1, 2, kHat | kOpen, kClosed | kHalfOpen},
    {1, 1, kHat | kHalfOpen, 0},
    {2, 2, kTom | kLow, kFloor},
    {2, 1, kTom, kFloor},
    {2, 1, kDrum, kKick | kBass | kSnare},
    {3, 2, kTom | kFloor, 0},
    {3, 1, kTom, 0},
    {3, 1, kDrum, kKick | kBass | kSnare},
    {4, 2, kCowbell, 0},
    {4, 1, kBell, kCymbal},
    {5, 2, kStick, 0},
    {5, 2, kRim | kClick, 0},
    {5, 1, kRim, kSnare},
    {6, 2, kKick, 0},
    {6, 2, kBass | kDrum, 0},
    {7, 2, kSnare, kRim | kRoll | kStick},
    {7, 1, kSnare, 0},
    {8, 2, kClap, 0},
};

uint32_t TagsOfWord(const std::string& word) {
  for (const WordTags& known : kWords)
    if (word == known.word) return known.tags;
  return 0;
}

// The tags of every word of `name`. Words are runs of letters or of digits; a capital starts a
// new word after a small letter, and before one after capitals, so "HiHat" is "hi hat",
// "HHClosed" is "hh closed" and "Snare1" is "snare 1".
uint32_t TagsOf(const std::string& name) {
  const auto at = [&](size_t i) {
    return i < name.size() ? static_cast<unsigned char>(name[i]) : static_cast<unsigned char>(' ');
  };
  uint32_t tags = 0;
  std::string word;
  for (size_t i = 0; i <= name.size(); ++i) {
    const unsigned char c = at(i);
    const unsigned char previous = i > 0 ? at(i - 1) : ' ';
    const bool capitalStarts =
        std::isupper(c) &&
        (std::islower(previous) || (std::isupper(previous) && std::islower(at(i + 1))));
    const bool continues = (std::isalpha(c) && std::isalpha(previous) && !capitalStarts) ||
                           (std::isdigit(c) && std::isdigit(previous));
    if (!continues && !word.empty()) {
      tags |= TagsOfWord(word);
      word.clear();
    }
    if (std::isalnum(c)) word += static_cast<char>(std::tolower(c));
  }
  return tags;
}

int Note(const std::vector<HydrogenInstrument>& instruments, size_t index) {
  return instruments[index].midiOutNote.value_or(36 + static_cast<int>(index));
}

// How near `note` is to the pad's drum: 2 its own note, 1 a neighbour, 0 neither.
int NoteFit(int pad, int note) {
  if (note == padDrumNotes[pad].note) return 2;
  for (const uint8_t alike : padDrumNotes[pad].alike)
    if (alike != 0 && note == alike) return 1;
  return 0;
}

// Among names that fit alike, the note that the drumkit gives decides; a place in the list
// says too little.
int GivenNoteFit(int pad, const HydrogenInstrument& instrument) {
  return instrument.midiOutNote ? NoteFit(pad, *instrument.midiOutNote) : 0;
}

int FitOfTags(int pad, uint32_t tags) {
  int best = 0;
  for (const NameRule& rule : kNameRules) {
    if (rule.pad == pad && rule.fit > best && (tags & rule.all) == rule.all &&
        (tags & rule.none) == 0)
      best = rule.fit;
  }
  return best;
}

}  // namespace

const char* PadRole(int pad) { return kRoles[pad]; }

int NameFit(int pad, const std::string& name) { return FitOfTags(pad, TagsOf(name)); }

std::array<int, kKitPads> MapPads(const std::vector<HydrogenInstrument>& instruments,
                                  const std::vector<bool>& usable) {
  const size_t count = instruments.size();
  std::vector<std::array<int, kKitPads>> fits(count);
  std::vector<bool> cymbal(count);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t tags = TagsOf(instruments[i].name);
    cymbal[i] = (tags & kCymbal) != 0;
    for (int pad = 0; pad < kKitPads; ++pad) fits[i][pad] = FitOfTags(pad, tags);
  }
  std::array<int, kKitPads> chosen;
  chosen.fill(-1);
  std::vector<bool> taken(count, false);
  for (size_t i = 0; i < count; ++i) taken[i] = !usable[i];
  // Whether the name of instrument i fits another pad's role than `pad`: at all (`fit` 1), or
  // plainly (2) where that pad has its instrument.
  const auto fitsElsewhere = [&](size_t i, int pad, int fit) {
    for (int other = 0; other < kKitPads; ++other) {
      if (other != pad && fits[i][other] >= fit && (fit < 2 || chosen[other] >= 0)) return true;
    }
    return false;
  };
  const auto take = [&](int pad, int index) {
    chosen[pad] = index;
    taken[static_cast<size_t>(index)] = true;
  };

  for (int fit = 2; fit >= 1; --fit) {
    for (int pad = 0; pad < kKitPads; ++pad) {
      int best = -1;
      for (size_t i = 0; i < count && chosen[pad] < 0; ++i) {
        if (taken[i] || fits[i][pad] != fit || fitsElsewhere(i, pad, 2)) continue;
        if (best < 0 || GivenNoteFit(pad, instruments[i]) >
                            GivenNoteFit(pad, instruments[static_cast<size_t>(best)]))
          best = static_cast<int>(i);
      }
      if (best >= 0) take(pad, best);
    }
  }
  for (int pad = 0; pad < kKitPads; ++pad) {
    const PadDrumNotes& drum = padDrumNotes[pad];
    for (const int note : {drum.note, drum.alike[0], drum.alike[1]}) {
      for (size_t i = 0; i < count && chosen[pad] < 0 && note != 0; ++i) {
        if (!taken[i] && !cymbal[i] && !fitsElsewhere(i, pad, 1) && Note(instruments, i) == note)
          take(pad, static_cast<int>(i));
      }
    }
  }
  return chosen;
}

}  // namespace tamboro
