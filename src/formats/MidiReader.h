#pragma once
// The reader of Standard MIDI Files (type 0 and 1, any division in ticks): what a file holds
// for a beat. It takes the file's bytes and nothing else, so it can be fuzzed.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tamboro {

// What a MIDI file holds for a beat: its notes (note on with a velocity) from every
// track and channel, in the order of their times, and its first tempo.
struct MidiNotes {
  struct Note {
    uint64_t tick;  // in the file's own ticks from the start
    uint8_t note;
    uint8_t channel;  // 0..15; General MIDI's drums are on 9 (channel 10 as players count)
  };
  uint16_t ticksPerQuarter = 0;
  std::optional<uint32_t> microsecondsPerQuarter;  // the earliest tempo event's
  std::vector<Note> notes;
};

// Reads a whole file's bytes. Throws TamboroError with a message that names what is wrong:
// a foreign or truncated file, a chunk that runs past the end, a running status with no status
// before it, a division of 0, SMPTE time, a type other than 0 and 1, a malformed event.
MidiNotes ReadMidiNotes(std::span<const uint8_t> bytes);

}  // namespace tamboro
