#include "platform/RtAudioDevice.h"

#include <alsa/asoundlib.h>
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

// What it means, in a user's words, that an API lists no device at all.
std::string NothingToReach(RtAudio::Api api) {
  switch (api) {
    case RtAudio::LINUX_PULSE:
      return "no PulseAudio or PipeWire server runs";
    case RtAudio::UNIX_JACK:
      return "no JACK server runs";
    case RtAudio::LINUX_ALSA:
      return "there is no sound card";
    default:
      return "there is no output device";
  }
}

// The RtAudio index of output `deviceId` (the n-th device that has output channels).
unsigned OutputIndex(RtAudio& audio, int deviceId) {
  if (audio.getDeviceCount() == 0)
    throw RtAudioError(NothingToReach(audio.getCurrentApi()), RtAudioError::NO_DEVICES_FOUND);
  if (deviceId == kPreferredDevice) return audio.getDefaultOutputDevice();
  int seen = -1;
  const unsigned count = audio.getDeviceCount();
  for (unsigned i = 0; i < count; ++i) {
    if (audio.getDeviceInfo(i).outputChannels > 0 && ++seen == deviceId) return i;
  }
  throw RtAudioError("there is no output device " + std::to_string(deviceId),
                     RtAudioError::INVALID_DEVICE);
}

// The device whose callback RtAudio's thread ran last: RtAudio's error callback, which runs on
// that thread right after a failed write, carries no pointer of its own.
thread_local RtAudioDevice* tCalledDevice = nullptr;

// Errors of a running stream arrive on RtAudio's thread, where nothing may be thrown. A write
// that fails means the sound server's connection broke: the device stops that stream and waits
// for the server (what RtAudio says while it stops is part of that). Anything else: the stream
// plays silence or stalls; say so once per process.
void ReportStreamError(RtAudioError::Type type, const std::string& text) {
  static std::atomic<bool> reported{false};
  if (tCalledDevice != nullptr && text.find("write error") != std::string::npos) {
    tCalledDevice->NoteConnectionLost();
    return;
  }
  if (tCalledDevice != nullptr && tCalledDevice->ConnectionLost()) return;
  if (type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING) return;
  if (!reported.exchange(true)) std::fprintf(stderr, "tamboro: sound card: %s\n", text.c_str());
}

// ALSA writes its errors on stderr, a dozen lines for a machine without a sound card; the
// device says what went wrong in one line of its own.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaErrors() {
  static const bool silenced = [] {
    snd_lib_error_set_handler(&IgnoreAlsaError);
    return true;
  }();
  (void)silenced;
}

}  // namespace

RtAudioDevice::RtAudioDevice(std::string api) : api_(std::move(api)) { SilenceAlsaErrors(); }

RtAudioDevice::~RtAudioDevice() { Close(); }

std::string RtAudioDevice::Name() const { return api_; }

int RtAudioDevice::Callback(void* output, void*, unsigned frames, double, unsigned, void* self) {
  auto& device = *static_cast<RtAudioDevice*>(self);
  tCalledDevice = &device;
  if (device.ConnectionLost()) return 2;  // RtAudio stops the stream; the watcher takes over
  if (device.pushes_) device.NoteWrite(frames);
  device.stream_.Render(static_cast<uint8_t*>(output), size_t{frames} * device.blockAlign_,
                        device.Volume(), device.blockWait_);
  if (device.pushes_) device.returned_ = std::chrono::steady_clock::now();
  return 0;
}

// A write that waited for the server ends what the server asked for at once. The first such
// request is the whole buffer; when later ones take nearly all of it, again and again, the
// server's period is as long as the buffer and each period begins on an empty buffer.
void RtAudioDevice::NoteWrite(unsigned frames) noexcept {
  const auto now = std::chrono::steady_clock::now();
  const auto period = std::chrono::nanoseconds(1'000'000'000LL * frames / rate_);
  if (takenFrames_ > 0 && now - returned_ > period / 4) {
    if (firstTaken_ == 0) {
      firstTaken_ = takenFrames_;
    } else if (2 * takenFrames_ + frames >= 2 * firstTaken_) {
      // The server ran out of sound before it asked again: a gap it played.
      serverGaps_.fetch_add(1, std::memory_order_relaxed);
      if (++wholeBufferTakes_ == 4 && !tooSmall_.exchange(true)) attention_.Post();
    } else {
      wholeBufferTakes_ = 0;
    }
    takenFrames_ = 0;
  }
  takenFrames_ += frames;
}

void RtAudioDevice::NoteConnectionLost() noexcept {
  if (!lost_.exchange(true)) attention_.Post();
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
  openedApi_ = api;
  deviceId_ = deviceId;
  rate_ = format.samplesPerSec;
  channels_ = format.channels;
  buffers_ = BufferedPeriods();
  pushes_ = api == RtAudio::LINUX_PULSE;
  // Long enough for the engine to answer a finished block, short of a block's own length.
  blockWait_ = pushes_ ? std::chrono::nanoseconds(1'000'000'000LL * BlockFrames() / rate_ / 2)
                       : std::chrono::nanoseconds{};
  stream_.Open(target, generation, format.channels, StartFrames() * format.blockAlign);
  if (!StartStream(reason)) {
    stream_.Close();
    return false;
  }
  target_ = target;
  generation_ = generation;
  if (pushes_) {
    stopWatching_.store(false, std::memory_order_relaxed);
    watcher_ = std::thread([this] { Watch(); });
  }
  PostAudioDeviceEvent(target, AudioDeviceEvent::Kind::opened, generation);
  return true;
}

bool RtAudioDevice::StartStream(std::string& reason) {
  lost_.store(false, std::memory_order_relaxed);
  tooSmall_.store(false, std::memory_order_relaxed);
  takenFrames_ = 0;
  firstTaken_ = 0;
  wholeBufferTakes_ = 0;
  std::unique_ptr<RtAudio> audio;
  try {
    audio = std::make_unique<RtAudio>(static_cast<RtAudio::Api>(openedApi_));
    audio->showWarnings(false);
    RtAudio::StreamParameters output;
    output.deviceId = OutputIndex(*audio, deviceId_);
    output.nChannels = channels_;
    RtAudio::StreamOptions options;
    // RtAudio hands PulseAudio period x numberOfBuffers as the server's buffer and ALSA
    // numberOfBuffers periods.
    options.numberOfBuffers = buffers_;
    options.streamName = "Tamboro";
    // Where the system allows it the callback thread runs at real-time priority, so a busy
    // machine does not starve the card; RtAudio falls back to a normal thread otherwise.
    options.flags = RTAUDIO_SCHEDULE_REALTIME;
    options.priority = kPlayingThreadPriority;
    if (openedApi_ == RtAudio::LINUX_ALSA && deviceId_ == kPreferredDevice) {
      options.flags |= RTAUDIO_ALSA_USE_DEFAULT;  // "default" is where the desktop routes sound
    }
    unsigned frames = PeriodFrames();
    audio->openStream(&output, nullptr, RTAUDIO_SINT16, rate_, &frames, &Callback, this,
                      &options, &ReportStreamError);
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
    return false;
  }
  audio_ = std::move(audio);
  return true;
}

void RtAudioDevice::StopStream() {
  if (!audio_) return;
  try {
    if (audio_->isStreamRunning()) audio_->abortStream();
    audio_->closeStream();  // joins RtAudio's thread: no block is read after this
  } catch (const RtAudioError& error) {
    if (!ConnectionLost())
      std::fprintf(stderr, "tamboro: closing the sound card: %s\n", error.getMessage().c_str());
  }
  audio_.reset();
}

// Wakes when the playing thread asks, and once a second while the server is away, so it costs
// nothing while it waits.
void RtAudioDevice::Watch() {
  while (!stopWatching_.load(std::memory_order_acquire)) {
    attention_.WaitFor(std::chrono::seconds(1));
    if (stopWatching_.load(std::memory_order_acquire)) break;
    if (lost_.load(std::memory_order_relaxed)) {
      StopStream();
      away_.store(true, std::memory_order_relaxed);
    } else if (tooSmall_.load(std::memory_order_relaxed) &&
               2 * buffers_ * PeriodFrames() <= kMostBufferedFrames) {
      StopStream();  // drops what the server still held: a gap
      serverGaps_.fetch_add(1, std::memory_order_relaxed);
      buffers_ *= 2;
    }
    if (!audio_) {
      std::string reason;
      if (StartStream(reason)) away_.store(false, std::memory_order_relaxed);
    }
  }
}

void RtAudioDevice::Write(AudioBlock& block) { stream_.Submit(block); }

void RtAudioDevice::Reset() { stream_.Reset(); }

void RtAudioDevice::Close() {
  if (watcher_.joinable()) {
    stopWatching_.store(true, std::memory_order_release);
    attention_.Post();
    watcher_.join();
    attention_.Clear();
  } else if (!audio_) {
    return;
  }
  StopStream();
  away_.store(false, std::memory_order_relaxed);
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
