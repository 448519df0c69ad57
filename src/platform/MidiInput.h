#pragma once
// MIDI input from drum controllers, the layer under the main window's MIDI pads. An input owns
// a port of its own that the desktop's tools can connect a controller to, and one connection
// that the program makes itself to a port chosen by name. Ports and Connect are called on the
// GUI thread; TakeNote only by the one thread that renders the sound. MIDI arrives on the back
// end's own thread, which only puts note-ons into fixed rings: it never allocates, locks or
// waits for the other threads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tamboro {

struct MidiNote {
  uint8_t note = 0;
  uint8_t velocity = 0;
  int64_t timeNs = 0;  // when it arrived, on the steady clock; 0 where nobody asked
};

// The note of a note-on with a velocity above 0, on any channel. False for every other
// message, note-offs (also as a note-on with velocity 0) included.
bool NoteOnOf(const unsigned char* bytes, size_t size, MidiNote& note) noexcept;

// True when two port names name the same port. An ALSA port's name ends in its client and
// port numbers ("nanoPAD2:nanoPAD2 MIDI 1 24:0"), and the client number changes when a USB
// controller is plugged in again; the numbers do not count.
bool SamePort(const std::string& a, const std::string& b);

class MidiInput {
 public:
  virtual ~MidiInput() = default;

  // The TAMBORO_MIDI value that made this input ("jack", "alsa", "none").
  virtual std::string Name() const = 0;

  // The names of the ports a connection can be made to, as they are now.
  virtual std::vector<std::string> Ports() = 0;

  // Connects to the port named `port` (an empty name: to none), dropping the connection made
  // before. Throws TamboroError when the port cannot be connected; there is no connection then.
  virtual void Connect(const std::string& port) = 0;

  // The name of the port connected by Connect; empty when none is.
  virtual std::string ConnectedPort() const = 0;

  // Takes the oldest note-on that arrived. False when none is waiting. Never allocates, locks
  // or waits.
  virtual bool TakeNote(MidiNote& note) noexcept = 0;
};

}  // namespace tamboro
