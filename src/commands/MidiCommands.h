#pragma once
// The MIDI file commands of the File menu: "Import MID..." and "Export MID".

#include "commands/CommandHost.h"
#include "engine/EngineState.h"

namespace tamboro {

// The menu command: silences, asks for a file, replaces the beat with the groove's import on
// the current groove and kit (as "Load beat" replaces it, with no current beat file), shows the
// warnings, restarts the loop. A refused file changes nothing and is shown.
void ImportMID1Click(EngineState& state, CommandHost& host);

// The menu command: silences, asks for a file (and before overwriting; after Yes a read-only
// file is made writable and replaced), exports, restarts.
// An I/O failure removes the partial file, restores the cursor and the sound, and leaves as
// std::system_error.
void ExportMID1Click(EngineState& state, CommandHost& host);

}  // namespace tamboro

