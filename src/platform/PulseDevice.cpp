#include "platform/PulseDevice.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>

#include "platform/RealtimePriority.h"

namespace tamboro {
namespace {

bool Settled(pa_context_state_t state) {
  return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
}

bool Settled(pa_stream_state_t state) {
  return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
}

// `what` went wrong, with libpulse's reason.
std::string Failure(const char* what, pa_context* context) {
  return std::string(what) + " (" + pa_strerror(pa_context_errno(context)) + ")";
}

}  // namespace

PulseDevice::~PulseDevice() { Close(); }

void PulseDevice::OnContextState(pa_context* context, void* self) {
  auto& device = *static_cast<PulseDevice*>(self);
  if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
    device.lost_.store(true, std::memory_order_relaxed);
  pa_threaded_mainloop_signal(device.mainloop_, 0);
}

void PulseDevice::OnStreamState(pa_stream* stream, void* self) {
  auto& device = *static_cast<PulseDevice*>(self);
  if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
    device.lost_.store(true, std::memory_order_relaxed);
  pa_threaded_mainloop_signal(device.mainloop_, 0);
}

// libpulse's thread, the loop locked: renders exactly what the server asked for.
void PulseDevice::OnWrite(pa_stream* stream, size_t bytes, void* self) {
  auto& device = *static_cast<PulseDevice*>(self);
  if (!device.priorityAsked_) {
    device.priorityAsked_ = true;
    RequestRealtimePriority(nullptr, kPlayingThreadPriority);
  }
  RenderSource* source = device.source_.load(std::memory_order_acquire);
  while (bytes >= kStreamFrameBytes) {
    void* data = nullptr;
    size_t size = bytes;
    if (pa_stream_begin_write(stream, &data, &size) < 0 || data == nullptr) return;
    size = std::min(size, bytes) / kStreamFrameBytes * kStreamFrameBytes;
    if (size == 0) {
      pa_stream_cancel_write(stream);
      return;
    }
    const auto frames = static_cast<uint32_t>(size / kStreamFrameBytes);
    if (source != nullptr) {
      source->Render(static_cast<int16_t*>(data), frames);
    } else {
      std::memset(data, 0, size);
    }
    if (pa_stream_write(stream, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
    bytes -= size;
  }
}

// The server played silence: the stream held less than it wanted.
void PulseDevice::OnUnderflow(pa_stream*, void* self) {
  static_cast<PulseDevice*>(self)->gaps_.fetch_add(1, std::memory_order_relaxed);
}

bool PulseDevice::Open(uint32_t rate, uint32_t blockFrames, std::string& reason) {
  if (mainloop_ != nullptr) {
    reason = "it is already open";
    return false;
  }
  lost_.store(false, std::memory_order_relaxed);
  priorityAsked_ = false;
  rate_ = rate;
  mainloop_ = pa_threaded_mainloop_new();
  if (mainloop_ == nullptr || pa_threaded_mainloop_start(mainloop_) < 0) {
    reason = "libpulse cannot start its thread";
    Close();
    return false;
  }
  pa_threaded_mainloop_lock(mainloop_);
  const bool connected = Connect(blockFrames, reason);
  pa_threaded_mainloop_unlock(mainloop_);
  if (!connected) Close();
  return connected;
}

bool PulseDevice::Connect(uint32_t blockFrames, std::string& reason) {
  context_ = pa_context_new(pa_threaded_mainloop_get_api(mainloop_), "Tamboro");
  if (context_ == nullptr) {
    reason = "libpulse cannot make a connection";
    return false;
  }
  pa_context_set_state_callback(context_, &OnContextState, this);
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    reason = Failure("no PulseAudio or PipeWire server answers", context_);
    return false;
  }
  while (!Settled(pa_context_get_state(context_))) pa_threaded_mainloop_wait(mainloop_);
  if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
    reason = Failure("no PulseAudio or PipeWire server answers", context_);
    return false;
  }

  const pa_sample_spec format{PA_SAMPLE_S16LE, rate_, static_cast<uint8_t>(kStreamChannels)};
  stream_ = pa_stream_new(context_, "Tamboro", &format, nullptr);
  if (stream_ == nullptr) {
    reason = Failure("the server refused the stream", context_);
    return false;
  }
  pa_stream_set_state_callback(stream_, &OnStreamState, this);
  pa_stream_set_write_callback(stream_, &OnWrite, this);
  pa_stream_set_underflow_callback(stream_, &OnUnderflow, this);
  // At most two blocks between the moment a frame is rendered and the moment it sounds; the
  // server chooses the rest (how much it asks for at a time, when it starts). pipewire-pulse
  // then asks for a whole graph period each time the graph takes one, also when its period
  // (its quantum) is longer than that buffer. Asking instead for a target of two blocks, a
  // block at a time, made pipewire-pulse play short unreported gaps now and then.
  const uint32_t block = std::max<uint32_t>(blockFrames, 1) * kStreamFrameBytes;
  pa_buffer_attr attr{};
  attr.maxlength = 2 * block;
  attr.tlength = static_cast<uint32_t>(-1);
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = static_cast<uint32_t>(-1);
  attr.fragsize = static_cast<uint32_t>(-1);
  const auto flags = static_cast<pa_stream_flags_t>(
      PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
  if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) {
    reason = Failure("the server refused the stream", context_);
    return false;
  }
  while (!Settled(pa_stream_get_state(stream_))) pa_threaded_mainloop_wait(mainloop_);
  if (pa_stream_get_state(stream_) != PA_STREAM_READY) {
    reason = Failure("the server refused the stream", context_);
    return false;
  }
  return true;
}

void PulseDevice::Start(RenderSource& source) {
  if (mainloop_ == nullptr) return;
  source_.store(&source, std::memory_order_release);
}

void PulseDevice::Close() {
  if (mainloop_ == nullptr) return;
  pa_threaded_mainloop_lock(mainloop_);
  if (stream_ != nullptr) {
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }
  if (context_ != nullptr) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  pa_threaded_mainloop_unlock(mainloop_);
  // Joins libpulse's thread: the source is not called after this.
  pa_threaded_mainloop_stop(mainloop_);
  pa_threaded_mainloop_free(mainloop_);
  mainloop_ = nullptr;
  source_.store(nullptr, std::memory_order_release);
  lost_.store(false, std::memory_order_relaxed);
}

}  // namespace tamboro
