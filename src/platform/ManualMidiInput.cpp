/*
 * Looks up ports in a list the test supplies, and filters raw messages through NoteOnOf into a
 * ring that TakeNote empties.
 */
#include "platform/ManualMidiInput.h"

#include "platform/TamboroError.h"

namespace tamboro {

ManualMidiInput::ManualMidiInput(std::vector<std::string> ports) : ports_(std::move(ports)) {}

std::string ManualMidiInput::Name() const { return "manual"; }

std::vector<std::string> ManualMidiInput::Ports() { return ports_; }

void ManualMidiInput::Connect(const std::string& port) {
  ++connectCalls_;
  // The old connection goes first, so an unknown or empty name leaves none.
  connected_.clear();
  if (port.empty()) return;
  for (const std::string& name : ports_) {
    if (SamePort(name, port)) {
      // Keeps the listed name, whose trailing numbers may differ from the requested ones.
      connected_ = name;
      return;
    }
  }
  throw TamboroError("there is no MIDI port " + port);
}

std::string ManualMidiInput::ConnectedPort() const { return connected_; }

bool ManualMidiInput::TakeNote(MidiNote& note) noexcept { return notes_.Pop(note); }

void ManualMidiInput::Send(std::vector<unsigned char> message) {
  MidiNote note;
  if (NoteOnOf(message.data(), message.size(), note)) notes_.Push(note);
}

}  // namespace tamboro
