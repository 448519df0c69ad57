/*
 * Plays a render source through a JACK client with two mono outputs and a MIDI input. Open creates
 * the client and its ports, Start hands over the source and activates the client, and Close
 * returns everything to the unopened state. From then on JACK drives the work: in each period
 * Process alternates between rendering a span of frames and playing the note that ends it. The
 * callbacks report xruns and the loss of the server through atomics that the other methods read.
 */
#include "platform/JackDevice.h"

#include <jack/midiport.h>

#include <algorithm>

#include "platform/MidiInput.h"
#include "platform/QuietJackClient.h"

namespace tamboro {

JackDevice::~JackDevice() { Close(); }

std::string JackDevice::Name() const { return "jack"; }

bool JackDevice::Open(uint32_t, uint32_t, std::string& reason) {
  Close();
  jack_status_t status{};
  client_ = OpenJackClientQuietly("tamboro", status);
  if (client_ == nullptr) {
    reason = (status & JackServerFailed) ? "no JACK server is running"
                                         : "the JACK server did not take the client tamboro";
    return false;
  }
  left_ = jack_port_register(client_, "out_L", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  right_ = jack_port_register(client_, "out_R", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  midi_ = jack_port_register(client_, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  if (left_ == nullptr || right_ == nullptr || midi_ == nullptr) {
    reason = "the JACK server did not take the ports of the client tamboro";
    Close();
    return false;
  }
  jack_on_shutdown(client_, LoseServer, this);
  jack_set_xrun_callback(client_, CountXrun, this);
  // The server dictates the rate; the two numbers passed to Open have no effect.
  rate_ = jack_get_sample_rate(client_);
  return true;
}

uint32_t JackDevice::Rate() const { return rate_; }

void JackDevice::Start(RenderSource& source) {
  if (client_ == nullptr || active_) return;
  // Set before activation, because Process may run as soon as the client is active and uses
  // source_ unchecked.
  source_ = &source;
  jack_set_process_callback(client_, Process, this);
  // A server that refuses to activate a client it just took is going away.
  if (jack_activate(client_) != 0) {
    serverLost_ = true;
    return;
  }
  active_ = true;
  // JACK connects only the ports of an active client, so this follows activation.
  ConnectToPlayback();
}

void JackDevice::ConnectToPlayback() {
  // Without playback ports (or with a refused connection) the ports stay for the user to
  // connect: not a reason to stop.
  const char** playback = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                         JackPortIsPhysical | JackPortIsInput);
  if (playback == nullptr) return;
  if (playback[0] != nullptr) {
    jack_connect(client_, jack_port_name(left_), playback[0]);
    // The list ends with a null pointer, so entry 1 is read only when entry 0 exists. With a
    // single playback port the right output stays unconnected.
    if (playback[1] != nullptr) jack_connect(client_, jack_port_name(right_), playback[1]);
  }
  jack_free(playback);
}

void JackDevice::Close() {
  if (client_ == nullptr) return;
  // After a shutdown the server is gone and only the client's own resources are left:
  // jack_client_close frees them (and is never called from the shutdown callback).
  if (active_ && !serverLost_) jack_deactivate(client_);
  // The client goes first: Process uses the ports and source_, which may be cleared only once it
  // can no longer run.
  jack_client_close(client_);
  client_ = nullptr;
  left_ = right_ = midi_ = nullptr;
  source_ = nullptr;
  rate_ = 0;
  active_ = false;
  serverLost_ = false;
}

bool JackDevice::IsOpen() const { return client_ != nullptr; }

uint64_t JackDevice::Gaps() const { return gaps_.load(std::memory_order_relaxed); }

bool JackDevice::ServerLost() const { return serverLost_.load(std::memory_order_acquire); }

int JackDevice::Process(jack_nframes_t frames, void* self) {
  auto& device = *static_cast<JackDevice*>(self);
  auto* left = static_cast<float*>(jack_port_get_buffer(device.left_, frames));
  auto* right = static_cast<float*>(jack_port_get_buffer(device.right_, frames));
  void* midi = jack_port_get_buffer(device.midi_, frames);
  const uint32_t events = jack_midi_get_event_count(midi);
  // Frames rendered so far. In a period of 256 with notes at 100 and 180, the spans are 100, 80
  // and 76 frames.
  uint32_t done = 0;
  for (uint32_t i = 0; i < events; ++i) {
    jack_midi_event_t event;
    MidiNote note;
    if (jack_midi_event_get(&event, midi, i) != 0 || !NoteOnOf(event.buffer, event.size, note))
      continue;
    // JACK keeps events in time order within the period; a stray time is held to it.
    const uint32_t at = std::clamp<uint32_t>(event.time, done, frames);
    // Renders up to the note before playing it, so that it sounds from its own frame. A note
    // stamped 40 after one at 100 is held to 100 and gets an empty span.
    device.RenderSpan(left + done, right + done, at - done);
    done = at;
    device.source_->PlayNote(note.note, note.velocity);
  }
  device.RenderSpan(left + done, right + done, frames - done);
  return 0;
}

void JackDevice::RenderSpan(float* left, float* right, uint32_t frames) noexcept {
  while (frames > 0) {
    // A period may be longer than one chunk, so the scratch buffer is refilled until the span is
    // done.
    const uint32_t chunk = std::min(frames, kChunkFrames);
    source_->Render(scratch_.data(), chunk);
    for (uint32_t k = 0; k < chunk; ++k) {
      // Splits the interleaved samples and scales them to floats: 16384 becomes 0.5, -32768
      // becomes -1.0.
      left[k] = scratch_[2 * k] / 32768.0f;
      right[k] = scratch_[2 * k + 1] / 32768.0f;
    }
    left += chunk;
    right += chunk;
    frames -= chunk;
  }
}

int JackDevice::CountXrun(void* self) {
  static_cast<JackDevice*>(self)->gaps_.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

void JackDevice::LoseServer(void* self) {
  static_cast<JackDevice*>(self)->serverLost_.store(true, std::memory_order_release);
}

}  // namespace tamboro
