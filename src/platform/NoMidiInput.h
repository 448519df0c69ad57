#pragma once
// TAMBORO_MIDI=none, and what the program plays with when no MIDI input could be opened: no
// port, no note.

#include "platform/MidiInput.h"

namespace tamboro {

class NoMidiInput : public MidiInput {
 public:
  std::string Name() const override;
  std::vector<std::string> Ports() override;
  // Only "no port" can be connected.
  void Connect(const std::string& port) override;
  std::string ConnectedPort() const override;
  bool TakeNote(MidiNote& note) noexcept override;
};

}  // namespace tamboro
