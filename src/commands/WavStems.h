#pragma once
// "Export WAV stems": one WAV file for each pad that has a hit in the loop, each what that pad
// alone plays through the beat's overdrive and delay, as long as "Export WAV"'s file and in
// its format. Without overdrive the stems add up to the mix.

#include <string>
#include <vector>

#include "commands/CommandHost.h"
#include "engine/EngineState.h"

namespace tamboro {

// The pads (1..9) that some cell of the loop plays, in order.
std::vector<int> PadsWithHits(const EngineState& state);

// The stem's file name of pad `pad` (1..9), e.g. "pad7-kick.wav".
std::string StemFileName(int pad);

// Writes the stems into `folder`, replacing files of their names as every export does: all of
// them or, on a failure, none (the older stems stay as they were). The caller has switched the
// metronome off. Each stem starts from silence, as "Export WAV"'s file does; the pad switches
// are as before when it returns or throws. Throws std::system_error.
void ExportStems(EngineState& state, CommandHost& host, const std::string& folder);

// The menu command: silences, switches the metronome off, asks for a folder (and once before
// overwriting stems there), exports, then restores the metronome and restarts the sound.
void ExportWAVstems1Click(EngineState& state, CommandHost& host);

}  // namespace tamboro
