#pragma once
// "Export MID": the loop as a Standard MIDI File of format 1, a conductor track and one
// track per pad.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/EngineState.h"

namespace tamboro {

// Writes the whole file to `path`, replacing it only once complete; a read-only file is
// refused, as by every writer. Throws std::system_error.
void ExportMidi(const EngineState& state, const std::string& path);

// The data of pad `pad`'s (1..9) track: its notes over one pass of the loop, then the end of
// track.
std::vector<uint8_t> BuildPadTrack(const EngineState& state, int pad);

// The MIDI variable-length quantity of `value` (bits above the 28th dropped): 1 to 4 bytes.
std::vector<uint8_t> EncodeVarLength(uint32_t value);

}  // namespace tamboro
