/*
 * Acts as an input without ports: queries come back empty, and Connect throws for any name but the
 * empty one.
 */
#include "platform/NoMidiInput.h"

#include "platform/TamboroError.h"

namespace tamboro {

std::string NoMidiInput::Name() const { return "none"; }

std::vector<std::string> NoMidiInput::Ports() { return {}; }

void NoMidiInput::Connect(const std::string& port) {
  if (!port.empty()) throw TamboroError("there is no MIDI input to connect " + port + " to");
}

std::string NoMidiInput::ConnectedPort() const { return {}; }

bool NoMidiInput::TakeNote(MidiNote&) noexcept { return false; }

}  // namespace tamboro
