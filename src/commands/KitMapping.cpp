#include "commands/KitMapping.h"

#include <cctype>
#include <initializer_list>

namespace tamboro {

namespace {

struct Role {
  const char* name;
  std::initializer_list<int> notes;  // General MIDI notes, the best first
};

// The pads' roles and the notes that the shipped kits lay out for them.
constexpr Role kRoles[kKitPads] = {
    {"closed hi-hat", {42, 44}}, {"open hi-hat", {46}}, {"low tom", {47, 45}},
    {"floor tom", {43, 41}},     {"cowbell", {56}},     {"side stick", {37}},
    {"kick", {36, 35}},          {"snare", {38, 40}},   {"clap", {39}},
};

// An instrument name fits a role when it holds every word of `all` and none of `none`, both
// compared in lower case with everything but letters and digits removed, so "Hi-Hat",
// "hi hat" and "HiHat" read alike. Rules were drawn from the names real kits use.
struct NameRule {
  int pad;
  int fit;
  std::initializer_list<const char*> all;
  std::initializer_list<const char*> none;
};

const NameRule kNameRules[] = {
    {0, 2, {"hat", "close"}, {}},
    {0, 2, {"hh", "close"}, {}},
    {0, 2, {"chh"}, {}},
    {0, 1, {"hat"}, {"open", "pedal"}},
    {0, 1, {"hh"}, {"open", "pedal"}},
    {1, 2, {"hat", "open"}, {}},
    {1, 2, {"hh", "open"}, {}},
    {1, 2, {"ohh"}, {}},
    {2, 2, {"tom", "low"}, {"floor"}},
    {2, 1, {"tom", "mid"}, {"floor"}},
    {3, 2, {"tom", "floor"}, {}},
    {4, 2, {"cowbell"}, {}},
    {5, 2, {"stick"}, {}},
    {5, 2, {"rimclick"}, {}},
    {5, 1, {"rim"}, {"snare"}},
    {6, 2, {"kick"}, {}},
    {6, 2, {"bassdrum"}, {}},
    {8, 2, {"clap"}, {}},
    {7, 2, {"snare"}, {"rim", "stick"}},
    {7, 1, {"snare"}, {}},
};

std::string Folded(const std::string& name) {
  std::string folded;
  for (const char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)))
      folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return folded;
}

int Note(const std::vector<HydrogenInstrument>& instruments, size_t index) {
  return instruments[index].midiOutNote.value_or(36 + static_cast<int>(index));
}

}  // namespace

const char* PadRole(int pad) { return kRoles[pad].name; }

int NameFit(int pad, const std::string& name) {
  const std::string folded = Folded(name);
  int best = 0;
  for (const NameRule& rule : kNameRules) {
    if (rule.pad != pad || rule.fit <= best) continue;
    bool fits = true;
    for (const char* word : rule.all) fits = fits && folded.find(word) != std::string::npos;
    for (const char* word : rule.none) fits = fits && folded.find(word) == std::string::npos;
    if (fits) best = rule.fit;
  }
  return best;
}

std::array<int, kKitPads> MapPads(const std::vector<HydrogenInstrument>& instruments) {
  std::array<int, kKitPads> chosen;
  chosen.fill(-1);
  std::vector<bool> taken(instruments.size(), false);
  // Plain name fits first, then loose ones, then notes: a loose fit never takes an instrument
  // that another pad's name plainly asks for.
  for (int fit = 2; fit >= 1; --fit) {
    for (int pad = 0; pad < kKitPads; ++pad) {
      for (size_t i = 0; i < instruments.size() && chosen[pad] < 0; ++i) {
        if (!taken[i] && NameFit(pad, instruments[i].name) == fit) {
          chosen[pad] = static_cast<int>(i);
          taken[i] = true;
        }
      }
    }
  }
  for (int pad = 0; pad < kKitPads; ++pad) {
    for (const int note : kRoles[pad].notes) {
      for (size_t i = 0; i < instruments.size() && chosen[pad] < 0; ++i) {
        if (!taken[i] && Note(instruments, i) == note) {
          chosen[pad] = static_cast<int>(i);
          taken[i] = true;
        }
      }
    }
  }
  return chosen;
}

}  // namespace tamboro
