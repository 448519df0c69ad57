#pragma once
// Drum kits and sample loading from the sounds folder beside the executable.

#include <string>

#include "engine/EngineHost.h"
#include "engine/EngineState.h"

namespace tamboro {

// Finds the kits in appDir + "sounds/" (at most ten, by file name), logs them and loads
// their samples; sets kitCount and kitNames.
void LoadKits(EngineState& state, EngineHost& host);

// (Re)loads sampleBank[entry] from a WAV file; problems are shown through host.ShowWarning.
void LoadSample(EngineState& state, EngineHost& host, const std::string& path, int entry);

// The header check of a sample file, with its messages.
bool CheckWavFile(EngineHost& host, const std::string& path);

}  // namespace tamboro
