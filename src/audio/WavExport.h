#pragma once
// "Export WAV": one pass of the loop rendered through RenderBlock into a 16-bit stereo WAV file.

#include <string>

#include "engine/EngineState.h"
#include "files/CommandHost.h"

namespace tamboro {

// The menu command: silences, asks for a file (and before overwriting), exports, restarts.
// An I/O failure removes the partial file, restores cursor, metronome and sound, and leaves
// as std::system_error.
void ExportWAV1Click(EngineState& state, CommandHost& host);

// Writes barLength × barCount frames of the loop from its start, without the metronome, to
// `path` (replacing it only once complete). Throws std::system_error.
void ExportWav(EngineState& state, CommandHost& host, const std::string& path);

}  // namespace tamboro
