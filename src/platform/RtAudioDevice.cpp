#include "platform/RtAudioDevice.h"

#include <alsa/asoundlib.h>
#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace tamboro {
namespace {

// alsa-lib writes its errors on stderr, a dozen lines for a machine without a sound card;
// the device says what went wrong in one line of its own.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaErrors() {
  static const bool silenced = [] {
    snd_lib_error_set_handler(&IgnoreAlsaError);
    return true;
  }();
  (void)silenced;
}

// The device whose callback RtAudio's thread ran last: RtAudio's error callback, which runs on
// that thread right after a failed write, carries no pointer of its own.
thread_local RtAudioDevice* tCalledDevice = nullptr;

// Errors of a running stream arrive on RtAudio's thread, where nothing may be thrown. A write
// that fails means the card or the server behind ALSA's default went away: the device stops
// that stream (its thread would otherwise retry the write at once, for ever). Anything else:
// the stream plays silence or stalls; say so once per process.
void ReportStreamError(RtAudioError::Type type, const std::string& text) {
  static std::atomic<bool> reported{false};
  if (tCalledDevice != nullptr && text.find("write error") != std::string::npos) {
    tCalledDevice->NoteServerLost();
    return;
  }
  if (type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING) return;
  if (!reported.exchange(true)) std::fprintf(stderr, "tamboro: sound card: %s\n", text.c_str());
}

}  // namespace

RtAudioDevice::RtAudioDevice() { SilenceAlsaErrors(); }

RtAudioDevice::~RtAudioDevice() { Close(); }

std::string RtAudioDevice::Name() const { return "alsa"; }

int RtAudioDevice::Callback(void* output, void*, unsigned frames, double, unsigned status,
                            void* self) {
  auto& device = *static_cast<RtAudioDevice*>(self);
  tCalledDevice = &device;
  if (device.ServerLost()) return 2;  // RtAudio aborts the stream; the window reopens it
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
  std::vector<RtAudio::Api> compiled;
  RtAudio::getCompiledApi(compiled);
  if (std::find(compiled.begin(), compiled.end(), RtAudio::LINUX_ALSA) == compiled.end()) {
    reason = "RtAudio was built without alsa";
    return false;
  }
  std::unique_ptr<RtAudio> audio;
  try {
    audio = std::make_unique<RtAudio>(RtAudio::LINUX_ALSA);
    audio->showWarnings(false);
    if (audio->getDeviceCount() == 0) {
      reason = "there is no sound card";
      return false;
    }
    RtAudio::StreamParameters output;
    output.deviceId = audio->getDefaultOutputDevice();
    output.nChannels = kStreamChannels;
    RtAudio::StreamOptions options;
    // Two periods, the least that plays without gaps when each period is rendered as it is
    // asked for.
    options.numberOfBuffers = 2;
    options.streamName = "Tamboro";
    // Where the system allows it the callback thread runs at real-time priority, so a busy
    // machine does not starve the card; RtAudio falls back to a normal thread otherwise.
    options.flags = RTAUDIO_SCHEDULE_REALTIME;
    options.priority = kPlayingThreadPriority;
    options.flags |= RTAUDIO_ALSA_USE_DEFAULT;  // "default" is where the desktop routes sound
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
    if (!ServerLost())
      std::fprintf(stderr, "tamboro: closing the sound card: %s\n", error.getMessage().c_str());
  }
  audio_.reset();
  source_.store(nullptr, std::memory_order_release);
  lost_.store(false, std::memory_order_relaxed);
}

}  // namespace tamboro
