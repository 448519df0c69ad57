#include "platform/AudioDeviceFactory.h"

#include <cstdio>
#include <cstdlib>

#include "platform/CaptureDevice.h"
#include "platform/ManualDevice.h"
#include "platform/NullDevice.h"
#include "platform/RtAudioDevice.h"
#include "platform/TamboroError.h"

namespace tamboro {

std::unique_ptr<AudioDevice> CreateAudioDevice(const std::string& spec) {
  const std::string capture = "capture:";
  if (spec.empty() || spec == "auto") return std::make_unique<RtAudioDevice>("auto");
  if (spec == "pulse" || spec == "alsa" || spec == "jack") {
    return std::make_unique<RtAudioDevice>(spec);
  }
  if (spec == "null") return std::make_unique<NullDevice>();
  if (spec == "manual") return std::make_unique<ManualDevice>();
  if (spec.starts_with(capture) && spec.size() > capture.size()) {
    return std::make_unique<CaptureDevice>(spec.substr(capture.size()));
  }
  throw TamboroError(
      "TAMBORO_AUDIO=" + spec +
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
