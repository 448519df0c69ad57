#pragma once
// Makes the MIDI input named by a TAMBORO_MIDI value.

#include <memory>
#include <string>

#include "platform/MidiInput.h"

namespace tamboro {

// "auto" (or empty: JACK when a JACK server runs, else ALSA), "alsa", "jack" or "none".
// Throws TamboroError when that input cannot be opened, and for any other value.
std::unique_ptr<MidiInput> CreateMidiInput(const std::string& choice);

// The input TAMBORO_MIDI names; unset means "auto". When it cannot be opened, says why in one
// line on stderr and gives the input of "none": the program plays on without MIDI.
std::unique_ptr<MidiInput> CreateMidiInputFromEnvironment();

// True when a JACK server runs that this process can reach (JACK_DEFAULT_SERVER included).
// Never starts one, and prints nothing.
bool JackServerRuns();

}  // namespace tamboro
