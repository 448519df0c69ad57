#pragma once
// What a device plays. A device calls its source from its own thread (the sound card's
// callback, JACK's process callback, the null device's pacer) with the frames it wants now,
// and plays them at once: nothing is queued in between.

#include <cstdint>

namespace tamboro {

class RenderSource {
 public:
  virtual ~RenderSource() = default;

  // Fills `frames` interleaved stereo 16-bit frames of `out`. Any count from 1 up; called
  // again and again on the device's thread. Never allocates, frees, logs or waits.
  virtual void Render(int16_t* out, uint32_t frames) noexcept = 0;

  // A note-on of the device's own MIDI input (a JACK MIDI port) that falls at the frame
  // the next Render starts with: a device cuts its period at each note's frame. On the
  // device's thread, between Render calls.
  virtual void PlayNote(uint8_t note, uint8_t velocity) noexcept = 0;
};

}  // namespace tamboro
