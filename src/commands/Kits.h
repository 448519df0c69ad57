#pragma once
// Drum kits and sample loading from the sounds folders (see commands/Locations.h).

#include <memory>
#include <string>
#include <vector>

#include "engine/EngineHost.h"
#include "engine/EngineState.h"

namespace tamboro {

// Finds the kits of state.soundsFolders, folder after folder, each by file name (at most ten
// in all), logs them and loads their samples, each relative to its kit's folder; sets
// kitCount, kitNames, kitFiles and chokeGroups. A pad whose line is empty stays silent
// without a warning (one log line names a kit's empty pads); every warning names the kit and
// the pad.
void LoadKits(EngineState& state, EngineHost& host);
// The same into a bank of its own, for samples played at `sampleRate`: what an import swaps in.
std::unique_ptr<KitBank> LoadKitBank(const std::vector<std::string>& soundsFolders,
                                     int32_t sampleRate, EngineHost& host);

// The names (first lines) of the kits LoadKits loads from `soundsFolders`, in its order,
// without their samples; a kit that cannot be read has an empty one.
std::vector<std::string> KitNames(const std::vector<std::string>& soundsFolders);

// Puts the bank that LoadKitBank loaded off the sound's path in place of the kits of `state`,
// and stops every voice of a kit sound, whose sample may now be another: swaps the pointers, so
// `loaded` takes the old kits away to be freed off the path. The kit in play stays the same
// kit (by its file), under its new number; one that is no longer loaded gives way to the
// first. Allocates nothing: a change of the state. The metronome and its sounding clicks stay.
void SwapKits(EngineState& state, std::unique_ptr<KitBank>& loaded) noexcept;

// The kit files of the folder (names ending in ".kit" in any case), by file name in byte
// order, so a kit's number is the same on every machine.
std::vector<std::string> KitFileNames(const std::string& folder);

// The place (0-based) of the kit file `kitFile` among the kits of `soundsFolders` in the
// order LoadKits takes them, past the ten it loads too; -1 when it is none of them.
int KitPlace(const std::vector<std::string>& soundsFolders, const std::string& kitFile);

// (Re)loads sampleBank[entry] from a sample file (WAV, or a format libsndfile reads); problems
// are shown through host.ShowWarning, a sample cut at its longest (SampleLength.h) is logged.
void LoadSample(EngineState& state, EngineHost& host, const std::string& path, int entry);

// The header check of a sample file, with its messages.
bool CheckWavFile(EngineHost& host, const std::string& path);

}  // namespace tamboro
