/*
 * Turns a TAMBORO_AUDIO value into a device that is not yet opened: fixed names are compared
 * exactly, then the capture prefix, and a value that matches nothing throws. The environment
 * lookup wraps this and turns that throw into a message and a second call with "auto".
 */
#include "platform/AudioDeviceFactory.h"

#include <cstdio>
#include <cstdlib>

#include "platform/AutoDevice.h"
#include "platform/CaptureDevice.h"
#include "platform/JackDevice.h"
#include "platform/ManualDevice.h"
#include "platform/NullDevice.h"
#include "platform/PulseDevice.h"
#include "platform/RtAudioDevice.h"
#include "platform/TamboroError.h"

namespace tamboro {

std::unique_ptr<AudioDevice> CreateAudioDevice(const std::string& choice) {
  const std::string capture = "capture:";
  if (choice.empty() || choice == "auto") {
    // A JACK server runs only when the user started one for their audio programs; the
    // desktop's Pulse or PipeWire server next; ALSA's default is the last resort.
    std::vector<std::unique_ptr<AudioDevice>> choices;
    // AutoDevice::Open tries these in the order pushed, so moving a line changes which one wins
    // when several could open.
    choices.push_back(std::make_unique<JackDevice>());
    choices.push_back(std::make_unique<PulseDevice>());
    choices.push_back(std::make_unique<RtAudioDevice>());
    return std::make_unique<AutoDevice>(std::move(choices));
  }
  if (choice == "jack") return std::make_unique<JackDevice>();
  if (choice == "pulse") return std::make_unique<PulseDevice>();
  if (choice == "alsa") return std::make_unique<RtAudioDevice>();
  if (choice == "null") return std::make_unique<NullDevice>();
  if (choice == "manual") return std::make_unique<ManualDevice>();
  // "capture:out.wav" gives the path "out.wav"; "capture:" alone fails the size test and falls
  // through to the throw.
  if (choice.starts_with(capture) && choice.size() > capture.size()) {
    return std::make_unique<CaptureDevice>(choice.substr(capture.size()));
  }
  throw TamboroError(
      "TAMBORO_AUDIO=" + choice +
      " names no audio device (auto, pulse, alsa, jack, null, capture:PATH, manual)");
}

std::unique_ptr<AudioDevice> CreateAudioDeviceFromEnvironment() {
  // Null when unset, and a std::string must not be built from null.
  const char* value = std::getenv("TAMBORO_AUDIO");
  try {
    return CreateAudioDevice(value == nullptr ? "auto" : value);
  } catch (const TamboroError& error) {
    std::fprintf(stderr, "tamboro: %s; using auto\n", error.what());
    return CreateAudioDevice("auto");
  }
}

}  // namespace tamboro
