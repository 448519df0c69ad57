#pragma once
// The File menu's beat commands and the start-up's command-line open. The main window's menu
// handlers call these in one line, passing themselves as the host; tamboro-cli calls them
// with a headless host.

#include "commands/CommandHost.h"
#include "engine/EngineState.h"

namespace tamboro {

// "New beat": empty grid, start settings, no current file, as one undo step; the sound plays
// on. A change of the state: `kept` is made by SettingsToKeep before it (engine/Recording.h).
void Newbeat1Click(EngineState& state, CommandHost& host, BeatSettings& kept);

// "Load beat": silences, asks for a file, loads it, selects the groove and restarts the loop.
void Loadbeat1Click(EngineState& state, CommandHost& host);

// "Save beat": saves to the current file, or acts as "Save beat as..." when there is none.
void Savebeat1Click(EngineState& state, CommandHost& host);

// "Save beat as...": silences, asks for a name (and before overwriting), saves, restarts.
void Savebeatas1Click(EngineState& state, CommandHost& host);

// Loads the beat named by the command-line parameters, if they name one.
void OpenCommandLineBeat(EngineState& state, CommandHost& host);

}  // namespace tamboro
