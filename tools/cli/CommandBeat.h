#pragma once
// Loads the beat of a command as "Load beat" does (the load, the erase flag, the groove, the
// rewind), through the headless host.

#include <string>

#include "HeadlessHost.h"
#include "engine/EngineState.h"

namespace tamboro::cli {

// False, with the message on stderr, when nothing is at `path` or a folder is: the cases in
// which the window's "Load beat" shows nothing.
bool BeatFileGiven(const std::string& path);

// False, with the message printed on stderr, when the beat is missing, unreadable or refused
// (the message the window shows, for what the window shows one).
bool LoadCommandBeat(EngineState& state, HeadlessHost& host, const std::string& path);

}  // namespace tamboro::cli
