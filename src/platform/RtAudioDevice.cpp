#include "platform/RtAudioDevice.h"

#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "platform/AudioDeviceEvent.h"

namespace tamboro {
namespace {

// The APIs a device name stands for, in the order to try them.
std::vector<RtAudio::Api> ApisOf(const std::string& name) {
  std::vector<RtAudio::Api> compiled;
  RtAudio::getCompiledApi(compiled);
  if (name == "auto") return compiled;
  const RtAudio::Api api = name == "pulse"  ? RtAudio::LINUX_PULSE
                           : name == "alsa" ? RtAudio::LINUX_ALSA
                                            : RtAudio::UNIX_JACK;
  if (std::find(compiled.begin(), compiled.end(), api) == compiled.end()) return {};
  return {api};
}

// The RtAudio index of output `deviceId` (the n-th device that has output channels).
unsigned OutputIndex(RtAudio& audio, int deviceId) {
  if (deviceId == kPreferredDevice) return audio.getDefaultOutputDevice();
  int seen = -1;
  const unsigned count = audio.getDeviceCount();
  for (unsigned i = 0; i < count; ++i) {
    if (audio.getDeviceInfo(i).outputChannels > 0 && ++seen == deviceId) return i;
  }
  throw RtAudioError("there is no output device " + std::to_string(deviceId),
                     RtAudioError::INVALID_DEVICE);
}

// Errors of a running stream arrive on RtAudio's thread, where nothing may be thrown; the
// stream then plays silence or stalls. Say so once per process.
void ReportStreamError(RtAudioError::Type type, const std::string& text) {
  static std::atomic<bool> reported{false};
  if (type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING) return;
  if (!reported.exchange(true)) std::fprintf(stderr, "tamboro: sound card: %s\n", text.c_str());
}

}  // namespace

RtAudioDevice::RtAudioDevice(std::string api) : api_(std::move(api)) {}

RtAudioDevice::~RtAudioDevice() { Close(); }

std::string RtAudioDevice::Name() const { return api_; }

int RtAudioDevice::Callback(void* output, void*, unsigned frames, double, unsigned, void* self) {
  auto& device = *static_cast<RtAudioDevice*>(self);
  device.stream_.Render(static_cast<uint8_t*>(output), size_t{frames} * device.blockAlign_,
                        device.Volume());
  return 0;
}

bool RtAudioDevice::Open(int deviceId, const AudioFormat& format, QObject* target,
                         uint32_t generation, std::string& reason) {
  if (audio_) {
    reason = "it is already open";
    return false;
  }
  if (!IsPlayablePcm(format, reason)) return false;
  const std::vector<RtAudio::Api> apis = ApisOf(api_);
  if (apis.empty()) {
    reason = "RtAudio was built without " + api_;
    return false;
  }
  std::string reasons;
  for (const RtAudio::Api api : apis) {
    std::string why;
    if (OpenWith(api, deviceId, format, target, generation, why)) return true;
    reasons += (reasons.empty() ? "" : "; ") + RtAudio::getApiName(api) + ": " + why;
  }
  reason = reasons;
  return false;
}

bool RtAudioDevice::OpenWith(int api, int deviceId, const AudioFormat& format, QObject* target,
                             uint32_t generation, std::string& reason) {
  blockAlign_ = format.blockAlign;
  stream_.Open(target, generation, format.channels, StartFrames() * format.blockAlign);
  std::unique_ptr<RtAudio> audio;
  try {
    audio = std::make_unique<RtAudio>(static_cast<RtAudio::Api>(api));
    audio->showWarnings(false);
    RtAudio::StreamParameters output;
    output.deviceId = OutputIndex(*audio, deviceId);
    output.nChannels = format.channels;
    RtAudio::StreamOptions options;
    // RtAudio hands PulseAudio period x numberOfBuffers as the server's buffer and ALSA
    // numberOfBuffers periods.
    options.numberOfBuffers = BufferedPeriods();
    options.streamName = "Tamboro";
    // Where the system allows it the callback thread runs at real-time priority, so a busy
    // machine does not starve the card; RtAudio falls back to a normal thread otherwise.
    options.flags = RTAUDIO_SCHEDULE_REALTIME;
    options.priority = kPlayingThreadPriority;
    if (api == RtAudio::LINUX_ALSA && deviceId == kPreferredDevice) {
      options.flags |= RTAUDIO_ALSA_USE_DEFAULT;  // "default" is where the desktop routes sound
    }
    unsigned frames = PeriodFrames();
    audio->openStream(&output, nullptr, RTAUDIO_SINT16, format.samplesPerSec, &frames, &Callback,
                      this, &options, &ReportStreamError);
    audio->startStream();
  } catch (const RtAudioError& error) {
    reason = error.getMessage();
    if (audio && audio->isStreamOpen()) {
      try {
        audio->closeStream();
      } catch (const RtAudioError&) {
        // The stream is abandoned with the RtAudio object.
      }
    }
    stream_.Close();
    return false;
  }
  audio_ = std::move(audio);
  target_ = target;
  generation_ = generation;
  PostAudioDeviceEvent(target, AudioDeviceEvent::Kind::opened, generation);
  return true;
}

void RtAudioDevice::Write(AudioBlock& block) { stream_.Submit(block); }

void RtAudioDevice::Reset() { stream_.Reset(); }

void RtAudioDevice::Close() {
  if (!audio_) return;
  try {
    if (audio_->isStreamRunning()) audio_->abortStream();
    audio_->closeStream();  // joins RtAudio's thread: no block is read after this
  } catch (const RtAudioError& error) {
    std::fprintf(stderr, "tamboro: closing the sound card: %s\n", error.getMessage().c_str());
  }
  audio_.reset();
  stream_.Close();
  PostAudioDeviceEvent(target_, AudioDeviceEvent::Kind::closed, generation_);
}

std::optional<AudioDeviceCaps> RtAudioDevice::Capabilities(int deviceId) const {
  const std::vector<RtAudio::Api> apis = ApisOf(api_);
  if (apis.empty()) return std::nullopt;
  try {
    RtAudio audio(api_ == "auto" ? RtAudio::UNSPECIFIED : apis.front());
    audio.showWarnings(false);
    const RtAudio::DeviceInfo info = audio.getDeviceInfo(OutputIndex(audio, deviceId));
    if (!info.probed) return std::nullopt;
    return AudioDeviceCaps{static_cast<uint16_t>(info.outputChannels), kCapsVolume | kCapsLRVolume};
  } catch (const RtAudioError&) {
    return std::nullopt;
  }
}

}  // namespace tamboro
