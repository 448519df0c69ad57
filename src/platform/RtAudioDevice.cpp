#include "platform/RtAudioDevice.h"

#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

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

int RtAudioDevice::Callback(void* output, void*, unsigned frames, double, unsigned status,
                            void* self) {
  auto& device = *static_cast<RtAudioDevice*>(self);
  if ((status & RTAUDIO_OUTPUT_UNDERFLOW) != 0) device.gaps_.fetch_add(1, std::memory_order_relaxed);
  auto* out = static_cast<int16_t*>(output);
  if (RenderSource* source = device.source_.load(std::memory_order_acquire)) {
    source->Render(out, frames);
  } else {
    std::memset(out, 0, size_t{frames} * kStreamFrameBytes);
  }
  return 0;
}

bool RtAudioDevice::Open(uint32_t rate, uint32_t blockFrames, std::string& reason) {
  if (audio_) {
    reason = "it is already open";
    return false;
  }
  const std::vector<RtAudio::Api> apis = ApisOf(api_);
  if (apis.empty()) {
    reason = "RtAudio was built without " + api_;
    return false;
  }
  std::string reasons;
  for (const RtAudio::Api api : apis) {
    std::string why;
    if (OpenWith(api, rate, blockFrames, why)) return true;
    reasons += (reasons.empty() ? "" : "; ") + RtAudio::getApiName(api) + ": " + why;
  }
  reason = reasons;
  return false;
}

bool RtAudioDevice::OpenWith(int api, uint32_t rate, uint32_t blockFrames, std::string& reason) {
  std::unique_ptr<RtAudio> audio;
  try {
    audio = std::make_unique<RtAudio>(static_cast<RtAudio::Api>(api));
    audio->showWarnings(false);
    RtAudio::StreamParameters output;
    output.deviceId = audio->getDefaultOutputDevice();
    output.nChannels = kStreamChannels;
    RtAudio::StreamOptions options;
    // RtAudio hands PulseAudio period x numberOfBuffers as the server's buffer and ALSA
    // numberOfBuffers periods: two, the least that plays without gaps when each period is
    // rendered as it is asked for.
    options.numberOfBuffers = 2;
    options.streamName = "Tamboro";
    // Where the system allows it the callback thread runs at real-time priority, so a busy
    // machine does not starve the card; RtAudio falls back to a normal thread otherwise.
    options.flags = RTAUDIO_SCHEDULE_REALTIME;
    options.priority = kPlayingThreadPriority;
    if (api == RtAudio::LINUX_ALSA) {
      options.flags |= RTAUDIO_ALSA_USE_DEFAULT;  // "default" is where the desktop routes sound
    }
    unsigned frames = blockFrames;
    audio->openStream(&output, nullptr, RTAUDIO_SINT16, rate, &frames, &Callback, this, &options,
                      &ReportStreamError);
  } catch (const RtAudioError& error) {
    reason = error.getMessage();
    if (audio && audio->isStreamOpen()) {
      try {
        audio->closeStream();
      } catch (const RtAudioError&) {
        // The stream is abandoned with the RtAudio object.
      }
    }
    return false;
  }
  rate_ = audio->getStreamSampleRate();
  audio_ = std::move(audio);
  return true;
}

void RtAudioDevice::Start(RenderSource& source) {
  if (!audio_) return;
  source_.store(&source, std::memory_order_release);
  try {
    audio_->startStream();
  } catch (const RtAudioError& error) {
    std::fprintf(stderr, "tamboro: starting the sound card: %s\n", error.getMessage().c_str());
  }
}

void RtAudioDevice::Close() {
  if (!audio_) return;
  try {
    if (audio_->isStreamRunning()) audio_->abortStream();
    audio_->closeStream();  // joins RtAudio's thread: the source is not called after this
  } catch (const RtAudioError& error) {
    std::fprintf(stderr, "tamboro: closing the sound card: %s\n", error.getMessage().c_str());
  }
  audio_.reset();
  source_.store(nullptr, std::memory_order_release);
}

}  // namespace tamboro
