#pragma once
// The engine's part of the program's start-up, shared by the main window and the
// command-line tool, so both start the engine the same way.

#include <string>

#include "commands/CommandHost.h"
#include "engine/EngineState.h"

namespace tamboro {

// The state reset to its start (ResetToStart), appDir, the settings file and the sounds folders of
// this way of running (commands/Locations.h), the two stored settings
// (bufferSize clamped to 128..4096, keyboard outside 0..2 replaced by 0), keyMap, and the
// version of the mixer's loops for this CPU.
void PrepareEngine(EngineState& state, const std::string& appDir);

// keyMap of a keyboard layout: 0 "QWEASDZXC", 1 "AZEQSDWXC", 2 "QWEASDYXC".
const char* KeyMapOfLayout(int keyboardMode);

// Loads the metronome (from the first sounds folder that has one) and the kits; an installed
// run logs its folders.
void LoadSounds(EngineState& state, EngineHost& host);

// The whole state the engine starts on: prepared, the sounds and the command line's beat
// loaded, its groove selected and the loop at its first tick. No device may render, nor take a
// MIDI note, before this returns: then nothing races with loading.
void StartUpEngine(EngineState& state, CommandHost& host, const std::string& appDir);

}  // namespace tamboro
