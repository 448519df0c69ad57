#pragma once
// MIDI input through RtMidi, over the ALSA sequencer or JACK. Opens the input port "Tamboro"
// at once, for connections made with the desktop's tools, and a second input of its own for
// the connection that Connect makes, so choosing a controller never drops those.

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/MidiInput.h"
#include "platform/SpscRing.h"
#include "platform/TwinNotes.h"

class RtMidiIn;

namespace tamboro {

class RtMidiInput : public MidiInput {
 public:
  // `api` is "alsa" or "jack". Throws TamboroError when the port cannot be opened.
  explicit RtMidiInput(std::string api);
  ~RtMidiInput() override;

  std::string Name() const override;
  std::vector<std::string> Ports() override;
  void Connect(const std::string& port) override;
  std::string ConnectedPort() const override;
  bool TakeNote(MidiNote& note) noexcept override;

  using NoteRing = SpscRing<MidiNote, 256>;

 private:
  // An RtMidiIn whose errors are reported to this object instead of being printed, and whose
  // note-ons go to `ring`.
  std::unique_ptr<RtMidiIn> OpenInput(const std::string& clientName, NoteRing& ring);
  // Throws TamboroError with `what` and RtMidi's reason when RtMidi reported an error.
  void ThrowOnError(const std::string& what);

  friend struct RtMidiCallbacks;

  std::string api_;
  std::thread::id owner_ = std::this_thread::get_id();
  std::string error_;
  // Each ring has one producer at a time: its input's MIDI thread.
  NoteRing ownNotes_;
  NoteRing connectionNotes_;
  TwinNotes twins_;  // the taking thread's
  std::unique_ptr<RtMidiIn> own_;
  std::unique_ptr<RtMidiIn> connection_;
  std::string connected_;
};

}  // namespace tamboro
