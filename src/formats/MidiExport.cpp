/*
 * Builds a complete MIDI file in memory and writes it in one go. ExportMidi starts from the header
 * and conductor track, then adds each pad's track, built first because its length precedes its
 * data. Within a track, time gathers in a pending delta that the next event spends. The target's
 * writer is created only after all bytes exist.
 */
#include "formats/MidiExport.h"

#include <algorithm>
#include <array>

#include "engine/Rounding.h"
#include "formats/PadNotes.h"
#include "platform/AtomicFileWriter.h"

namespace tamboro {

namespace {

// Tied to the division 0x7800 in the file header: 30,720 ticks per quarter are 32 grid ticks of
// 960.
constexpr uint32_t kMidiTicksPerGridTick = 960;
constexpr std::size_t kTrackBufferBytes = 65536;
constexpr std::size_t kTrackBufferGuard = 65520;
constexpr uint8_t kNoteStatus = 0x99;  // note on, channel 10
constexpr uint8_t kVelocity = 0x64;
constexpr int kNoteGridTicks = 2;

// Windows-1252: A9 is the copyright sign. The conductor track's length depends on it.
constexpr char kCopyrightNotice[] = "Tamboro \xA9 2026 - http://tamboro.example";
// Stands in the event as a one-byte variable-length quantity, so it must stay below 128.
constexpr uint8_t kCopyrightBytes = 39;
static_assert(sizeof(kCopyrightNotice) - 1 == kCopyrightBytes);
// The 29 bytes are the events around the notice: time signature 8, key signature 6, tempo 7, the
// notice's own prefix 4 and end of track 4. Changing an event means changing this sum.
constexpr uint32_t kConductorDataBytes = 29 + kCopyrightBytes;

void Append(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
  out.insert(out.end(), bytes);
}

void AppendBig32(std::vector<uint8_t>& out, uint32_t value) {
  Append(out, {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
               static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

// Velocity 0 turns the note-on into a note-off, so one status byte serves both. The delta is spent
// here, so further events in the same column follow at delta 0.
void AppendNote(std::vector<uint8_t>& track, uint32_t& pendingDelta, uint8_t note,
                uint8_t velocity) {
  const std::vector<uint8_t> delta = EncodeVarLength(pendingDelta);
  track.insert(track.end(), delta.begin(), delta.end());
  Append(track, {kNoteStatus, note, velocity});
  pendingDelta = 0;
}

// 60,000,000 / tempo, to the nearest integer with halves to even.
uint32_t MicrosecondsPerQuarter(int32_t tempo) {
  return static_cast<uint32_t>(NearestQuotient(60000000, tempo));
}

std::vector<uint8_t> HeaderAndConductor(int32_t tempo) {
  std::vector<uint8_t> out;
  Append(out, {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 10, 0x78, 0x00});
  Append(out, {'M', 'T', 'r', 'k'});
  AppendBig32(out, kConductorDataBytes);
  Append(out, {0, 0xFF, 0x58, 4, 4, 2, 0x18, 8});
  Append(out, {0, 0xFF, 0x59, 2, 0, 0});
  const uint32_t microseconds = MicrosecondsPerQuarter(tempo);
  // The event has room for 24 bits. Tempo 120 gives 500,000, written 07 A1 20; a tempo below 4
  // would not fit.
  Append(out, {0, 0xFF, 0x51, 3, static_cast<uint8_t>(microseconds >> 16),
               static_cast<uint8_t>(microseconds >> 8), static_cast<uint8_t>(microseconds)});
  Append(out, {0, 0xFF, 0x02, kCopyrightBytes});
  out.insert(out.end(), kCopyrightNotice, kCopyrightNotice + kCopyrightBytes);
  Append(out, {0, 0xFF, 0x2F, 0});
  return out;
}

}  // namespace

// The lowest seven bits form the last byte; higher groups go in front with the top bit set. 960
// becomes 87 40, and 0 is still one byte.
std::vector<uint8_t> EncodeVarLength(uint32_t value) {
  value &= 0x0FFFFFFF;
  std::vector<uint8_t> bytes{static_cast<uint8_t>(value & 0x7F)};
  for (value >>= 7; value != 0; value >>= 7)
    bytes.insert(bytes.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
  return bytes;
}

std::vector<uint8_t> BuildPadTrack(const EngineState& s, int pad) {
  struct PendingNote {
    uint8_t note;
    int ticksLeft;
  };
  const uint8_t note = padNoteNumbers[pad - 1];
  const auto& row = s.song.beatGrid[pad - 1];
  std::vector<uint8_t> track;
  track.reserve(kTrackBufferBytes);
  std::vector<PendingNote> pendingNotes;
  uint32_t pendingDelta = 0;
  // One pass of the loop; the grid bounds it whatever the settings say.
  const int columns = std::clamp(s.song.barCount * s.song.ticksPerBar, 0, kGridColumns);
  for (int column = 0; column < columns; ++column) {
    // Ends come before the column's own hit; otherwise the note-off would silence a note just
    // struck. With hits in columns 0 and 2, column 2 writes the end after 1,920 ticks, then the
    // new hit at delta 0.
    for (auto it = pendingNotes.begin(); it != pendingNotes.end();) {
      if (--it->ticksLeft == 0) {
        AppendNote(track, pendingDelta, it->note, 0);
        it = pendingNotes.erase(it);
      } else {
        ++it;
      }
    }
    // Empty cells hold 255; whatever reads as a non-negative byte is a hit.
    if (static_cast<int8_t>(row[column]) >= 0 && track.size() < kTrackBufferGuard) {
      AppendNote(track, pendingDelta, note, kVelocity);
      pendingNotes.push_back({note, kNoteGridTicks});
    }
    pendingDelta += kMidiTicksPerGridTick;
  }
  // Notes still sounding are closed at the loop's end, so a hit in the last column lasts one grid
  // tick instead of two.
  for (const PendingNote& pending : pendingNotes) AppendNote(track, pendingDelta, pending.note, 0);
  // Delta 0 drops any silence after the last event; a pad without hits yields just these four
  // bytes.
  Append(track, {0, 0xFF, 0x2F, 0});
  return track;
}

// The sound is off (ExportMID1Click, or the command line's one thread): nothing else reads
// the state.
void ExportMidi(const EngineState& s, const std::string& path) {
  std::vector<uint8_t> bytes = HeaderAndConductor(s.song.tempo);
  for (int pad = 1; pad <= kPadCount; ++pad) {
    const std::vector<uint8_t> data = BuildPadTrack(s, pad);
    Append(bytes, {'M', 'T', 'r', 'k'});
    AppendBig32(bytes, static_cast<uint32_t>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
  }
  AtomicFileWriter file(path);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

}  // namespace tamboro
