#include "platform/AudioDeviceFactory.h"

#include <cstdio>
#include <cstdlib>

#include "platform/CaptureDevice.h"
#include "platform/JackDevice.h"
#include "platform/ManualDevice.h"
#include "platform/NullDevice.h"
#include "platform/RtAudioDevice.h"
#include "platform/TamboroError.h"

namespace tamboro {

std::unique_ptr<AudioDevice> CreateAudioDevice(const std::string& choice) {
  const std::string capture = "capture:";
  if (choice.empty() || choice == "auto") return std::make_unique<RtAudioDevice>("auto");
  if (choice == "jack") return std::make_unique<JackDevice>();
  if (choice == "pulse" || choice == "alsa") return std::make_unique<RtAudioDevice>(choice);
  if (choice == "null") return std::make_unique<NullDevice>();
  if (choice == "manual") return std::make_unique<ManualDevice>();
  if (choice.starts_with(capture) && choice.size() > capture.size()) {
    return std::make_unique<CaptureDevice>(choice.substr(capture.size()));
  }
  throw TamboroError(
      "TAMBORO_AUDIO=" + choice +
      " names no audio device (auto, pulse, alsa, jack, null, capture:PATH, manual)");
}

std::unique_ptr<AudioDevice> CreateAudioDeviceFromEnvironment() {
  const char* value = std::getenv("TAMBORO_AUDIO");
  try {
    return CreateAudioDevice(value == nullptr ? "auto" : value);
  } catch (const TamboroError& error) {
    std::fprintf(stderr, "tamboro: %s; using auto\n", error.what());
    return CreateAudioDevice("auto");
  }
}

}  // namespace tamboro
