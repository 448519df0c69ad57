#include "platform/MidiInputFactory.h"

#include <jack/jack.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/NoMidiInput.h"
#include "platform/RtMidiInput.h"
#include "platform/TamboroError.h"

namespace tamboro {
namespace {

constexpr const char* kSequencer = "/dev/snd/seq";

void Silent(const char*) {}

// Opening the sequencer where it is missing makes ALSA print lines of its own; say it once.
void CheckSequencer() {
  if (access(kSequencer, R_OK | W_OK) != 0)
    throw TamboroError(std::string("the ALSA sequencer cannot be opened: ") + kSequencer + ": " +
                       std::strerror(errno));
}

}  // namespace

bool JackServerRuns() {
  // libjack tells stderr about every server it fails to reach; a probe must not. Its default
  // reporting comes back afterwards (PipeWire's libjack has no variables to save it from).
  jack_set_error_function(Silent);
  jack_set_info_function(Silent);
  jack_status_t status;
  jack_client_t* client = jack_client_open("Tamboro probe", JackNoStartServer, &status);
  if (client) jack_client_close(client);
  jack_set_error_function(nullptr);
  jack_set_info_function(nullptr);
  return client != nullptr;
}

std::unique_ptr<MidiInput> CreateMidiInput(const std::string& choice) {
  if (choice == "none") return std::make_unique<NoMidiInput>();
  if (choice == "jack") {
    if (!JackServerRuns()) throw TamboroError("no JACK server is running");
    return std::make_unique<RtMidiInput>("jack");
  }
  if (choice == "alsa") {
    CheckSequencer();
    return std::make_unique<RtMidiInput>("alsa");
  }
  if (choice.empty() || choice == "auto")
    return CreateMidiInput(JackServerRuns() ? "jack" : "alsa");
  throw TamboroError("TAMBORO_MIDI=" + choice + " names no MIDI input (auto, alsa, jack, none)");
}

std::unique_ptr<MidiInput> CreateMidiInputFromEnvironment() {
  const char* value = std::getenv("TAMBORO_MIDI");
  try {
    return CreateMidiInput(value == nullptr ? "auto" : value);
  } catch (const TamboroError& error) {
    std::fprintf(stderr, "tamboro: MIDI input off: %s\n", error.what());
    return std::make_unique<NoMidiInput>();
  }
}

}  // namespace tamboro
