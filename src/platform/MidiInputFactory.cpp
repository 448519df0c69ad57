#include "platform/MidiInputFactory.h"

#include <jack/jack.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/NoMidiInput.h"
#include "platform/QuietJackClient.h"
#include "platform/RtMidiInput.h"
#include "platform/TamboroError.h"

namespace tamboro {
namespace {

constexpr const char* kSequencer = "/dev/snd/seq";

// Opening the sequencer where it is missing makes ALSA print lines of its own; say it once.
void CheckSequencer() {
  if (access(kSequencer, R_OK | W_OK) != 0)
    throw TamboroError(std::string("the ALSA sequencer cannot be opened: ") + kSequencer + ": " +
                       std::strerror(errno));
}

}  // namespace

bool JackServerRuns() {
  jack_status_t status;
  jack_client_t* client = OpenJackClientQuietly("Tamboro probe", status);
  if (client) jack_client_close(client);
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
