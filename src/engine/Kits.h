#pragma once
// Drum kits and sample loading from the sounds folders (see files/Locations.h).

#include <string>

#include "engine/EngineHost.h"
#include "engine/EngineState.h"

namespace tamboro {

// Finds the kits of state.soundsFolders, folder after folder, each by file name (at most ten
// in all), logs them and loads their samples, each relative to its kit's folder; sets
// kitCount, kitNames and chokeGroups.
void LoadKits(EngineState& state, EngineHost& host);

// (Re)loads sampleBank[entry] from a sample file (WAV, or a format libsndfile reads); problems are shown through host.ShowWarning.
void LoadSample(EngineState& state, EngineHost& host, const std::string& path, int entry);

// The header check of a sample file, with its messages.
bool CheckWavFile(EngineHost& host, const std::string& path);

}  // namespace tamboro
