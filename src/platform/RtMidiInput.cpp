#include "platform/RtMidiInput.h"

#include <rtmidi/RtMidi.h>

#include <chrono>

#include "platform/TamboroError.h"

namespace tamboro {

// RtMidi calls these with the RtMidiInput or the ring as user data.
struct RtMidiCallbacks {
  // On the back end's MIDI thread: nothing here may allocate, lock or wait.
  static void OnMessage(double, std::vector<unsigned char>* message, void* ring) {
    MidiNote note;
    if (!NoteOnOf(message->data(), message->size(), note)) return;
    note.timeNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
    static_cast<RtMidiInput::NoteRing*>(ring)->Push(note);
  }

  // Errors of the calls made here are kept for the call to report. The MIDI thread's own
  // hiccups (a message that could not be parsed) only lose that message.
  static void OnError(RtMidiError::Type type, const std::string& text, void* self) {
    auto& input = *static_cast<RtMidiInput*>(self);
    if (type == RtMidiError::DEBUG_WARNING || std::this_thread::get_id() != input.owner_) return;
    if (input.error_.empty()) input.error_ = text;
  }
};

namespace {

RtMidi::Api ApiOf(const std::string& name) {
  return name == "jack" ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA;
}

}  // namespace

RtMidiInput::RtMidiInput(std::string api) : api_(std::move(api)) {
  own_ = OpenInput("Tamboro MIDI", ownNotes_);
  own_->openVirtualPort("Tamboro");
  ThrowOnError("cannot open the MIDI port Tamboro");
}

// The inputs close before the rings they write into go.
RtMidiInput::~RtMidiInput() {
  connection_.reset();
  own_.reset();
}

std::string RtMidiInput::Name() const { return api_; }

std::unique_ptr<RtMidiIn> RtMidiInput::OpenInput(const std::string& clientName, NoteRing& ring) {
  std::unique_ptr<RtMidiIn> input;
  try {
    input = std::make_unique<RtMidiIn>(ApiOf(api_), clientName);
  } catch (const RtMidiError& error) {
    throw TamboroError("cannot open the " + api_ + " MIDI input: " + error.getMessage());
  }
  input->setErrorCallback(&RtMidiCallbacks::OnError, this);
  input->setCallback(&RtMidiCallbacks::OnMessage, &ring);
  return input;
}

void RtMidiInput::ThrowOnError(const std::string& what) {
  if (error_.empty()) return;
  const std::string reason = std::move(error_);
  error_.clear();
  throw TamboroError(what + ": " + reason);
}

std::vector<std::string> RtMidiInput::Ports() {
  std::vector<std::string> names;
  const unsigned count = own_->getPortCount();
  for (unsigned i = 0; i < count; ++i) {
    std::string name = own_->getPortName(i);
    if (!name.empty()) names.push_back(std::move(name));
  }
  error_.clear();
  return names;
}

void RtMidiInput::Connect(const std::string& port) {
  // The old connection's MIDI thread has ended when its input is gone, so the ring never has
  // two writers.
  connection_.reset();
  connected_.clear();
  if (port.empty()) return;
  std::unique_ptr<RtMidiIn> input = OpenInput("Tamboro controller", connectionNotes_);
  const unsigned count = input->getPortCount();
  for (unsigned i = 0; i < count; ++i) {
    const std::string name = input->getPortName(i);
    if (name.empty() || !SamePort(name, port)) continue;
    error_.clear();
    input->openPort(i, "in");
    ThrowOnError("cannot connect to the MIDI port " + port);
    connection_ = std::move(input);
    connected_ = name;
    return;
  }
  error_.clear();
  throw TamboroError("there is no MIDI port " + port);
}

std::string RtMidiInput::ConnectedPort() const { return connected_; }

bool RtMidiInput::TakeNote(MidiNote& note) noexcept {
  for (;;) {
    int source = 0;
    if (!ownNotes_.Pop(note)) {
      if (!connectionNotes_.Pop(note)) return false;
      source = 1;
    }
    if (!twins_.IsTwin(source, note)) return true;
  }
}

}  // namespace tamboro
