#pragma once
// Makes the audio device named by a TAMBORO_AUDIO value.

#include <memory>
#include <string>

#include "platform/AudioDevice.h"

namespace tamboro {

// "auto" (or empty), "pulse", "alsa", "jack", "null", "capture:PATH" or "manual". Throws
// TamboroError for any other value.
std::unique_ptr<AudioDevice> CreateAudioDevice(const std::string& choice);

// The device TAMBORO_AUDIO names; unset means "auto". A value that names no device is reported
// on stderr and "auto" is used instead.
std::unique_ptr<AudioDevice> CreateAudioDeviceFromEnvironment();

}  // namespace tamboro
