#pragma once
// A MIDI input for tests: it starts no thread and opens no port. The test says which ports
// exist and sends raw MIDI messages, which are taken apart exactly as a real input's are.

#include "platform/MidiInput.h"
#include "platform/SpscRing.h"

namespace tamboro {

class ManualMidiInput : public MidiInput {
 public:
  explicit ManualMidiInput(std::vector<std::string> ports = {});

  std::string Name() const override;
  std::vector<std::string> Ports() override;
  void Connect(const std::string& port) override;
  std::string ConnectedPort() const override;
  bool TakeNote(MidiNote& note) noexcept override;

  void SetPorts(std::vector<std::string> ports) { ports_ = std::move(ports); }
  // A message as it arrives on the MIDI thread.
  void Send(std::vector<unsigned char> message);
  int ConnectCalls() const { return connectCalls_; }

 private:
  std::vector<std::string> ports_;
  std::string connected_;
  int connectCalls_ = 0;
  SpscRing<MidiNote, 256> notes_;
};

}  // namespace tamboro
