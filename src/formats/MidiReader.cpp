/*
 * Turns the bytes of a MIDI file into one list of notes ordered by time, plus a tempo.
 * ReadMidiNotes checks the header, then walks the chunks and hands the body of each track to a
 * TrackReader of its own. Those readers append to the same MidiNotes and share one tempo tick, so
 * the tracks compete for the earliest tempo. A final sort merges the tracks. Malformed input
 * throws, so a caller gets no partial result.
 */
#include "formats/MidiReader.h"

#include <algorithm>

#include "platform/TamboroError.h"

namespace tamboro {

namespace {

constexpr char kForeignMessage[] = "Error: not a Standard MIDI File!";
constexpr char kTruncatedMessage[] = "Error: the MIDI file is truncated!";
constexpr char kChunkPastEndMessage[] = "Error: a chunk of the MIDI file runs past its end!";
constexpr char kNoRunningStatusMessage[] =
    "Error: the MIDI file has a running status with no status before it!";
constexpr char kZeroDivisionMessage[] = "Error: the MIDI file's division is 0!";
constexpr char kSmpteMessage[] = "Error: MIDI files in SMPTE time are not supported!";
constexpr char kTypeMessage[] = "Error: only MIDI files of type 0 and 1 are supported!";
constexpr char kBadEventMessage[] = "Error: the MIDI file holds a malformed event!";

// Big-endian, for up to 4 bytes: 01 E0 gives 1 * 256 + 224 = 480. It checks no bounds, so callers
// must have done so.
uint32_t Big(std::span<const uint8_t> bytes, std::size_t at, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[at + i];
  return value;
}

// The events of one track chunk, read front to back.
class TrackReader {
 public:
  TrackReader(std::span<const uint8_t> data, MidiNotes& out, uint64_t& tempoTick)
      : data_(data), out_(out), tempoTick_(tempoTick) {}

  // Times are stored as distances from the event before, so they are summed, in 64 bits because
  // many long distances can pass 32. The track ends at its end event, or where the data stops
  // right after an event.
  void Read() {
    uint64_t tick = 0;
    while (at_ < data_.size()) {
      tick += VarLength();
      if (!Event(tick)) return;
    }
  }

 private:
  uint8_t Byte() {
    if (at_ >= data_.size()) throw TamboroError(kTruncatedMessage);
    return data_[at_++];
  }

  uint8_t DataByte() {
    const uint8_t byte = Byte();
    if (byte >= 0x80) throw TamboroError(kBadEventMessage);
    return byte;
  }

  // At most four bytes, as the format allows.
  uint32_t VarLength() {
    // Seven bits a byte, the highest first; a set top bit says another byte follows. 81 48 gives 1
    // * 128 + 72 = 200.
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const uint8_t byte = Byte();
      value = (value << 7) | (byte & 0x7F);
      if (byte < 0x80) return value;
    }
    throw TamboroError(kBadEventMessage);
  }

  void Skip(uint32_t count) {
    // Compared with what is left, as at_ + count could wrap; at_ never passes the size, so the
    // subtraction cannot.
    if (count > data_.size() - at_) throw TamboroError(kTruncatedMessage);
    at_ += count;
  }

  // False at the end of the track.
  bool Event(uint64_t tick) {
    if (at_ >= data_.size()) throw TamboroError(kTruncatedMessage);
    uint8_t status = data_[at_];
    // A byte below 0x80 is already the first data byte of an event that reuses the last status.
    // at_ stays on it, so DataByte reads it again below.
    if (status < 0x80) {
      if (runningStatus_ == 0) throw TamboroError(kNoRunningStatusMessage);
      status = runningStatus_;
    } else {
      ++at_;
    }
    // Meta events leave the running status in force: the format says they end it, but some
    // writers put a text or marker between notes that still rely on it.
    if (status == 0xFF) return Meta(tick);
    if (status == 0xF0 || status == 0xF7) {
      // A system exclusive message ends any running status.
      runningStatus_ = 0;
      Skip(VarLength());
      return true;
    }
    // The other system messages have no place in a file.
    if (status >= 0xF0) throw TamboroError(kBadEventMessage);
    runningStatus_ = status;
    // The high half is the kind, the low half the channel: 0x99 is a note on (0x90) on channel 9.
    const uint8_t kind = status & 0xF0;
    const uint8_t first = DataByte();
    // Program change and channel pressure carry one data byte, the other kinds two.
    if (kind == 0xC0 || kind == 0xD0) return true;
    const uint8_t second = DataByte();
    // A note on with velocity 0 means note off.
    if (kind == 0x90 && second > 0)
      out_.notes.push_back({tick, first, static_cast<uint8_t>(status & 0x0F)});
    return true;
  }

  bool Meta(uint64_t tick) {
    const uint8_t type = DataByte();
    const uint32_t length = VarLength();
    // Kept before the skip, which proves that the payload lies inside the track before Big reads
    // it.
    const std::size_t start = at_;
    Skip(length);
    if (type == 0x2F) return false;
    // The first tempo read stays unless another has a strictly smaller tick: one at tick 960 in
    // the first track gives way to one at tick 0 in the second.
    if (type == 0x51 && length == 3 && (!out_.microsecondsPerQuarter || tick < tempoTick_)) {
      const uint32_t microseconds = Big(data_, start, 3);
      if (microseconds > 0) {
        out_.microsecondsPerQuarter = microseconds;
        tempoTick_ = tick;
      }
    }
    return true;
  }

  std::span<const uint8_t> data_;
  MidiNotes& out_;
  uint64_t& tempoTick_;
  std::size_t at_ = 0;
  // 0 for none. It starts afresh with each track.
  uint8_t runningStatus_ = 0;
};

}  // namespace

MidiNotes ReadMidiNotes(std::span<const uint8_t> bytes) {
  constexpr std::size_t kChunkHeader = 8;
  if (bytes.size() < 4 || !std::equal(bytes.begin(), bytes.begin() + 4, "MThd"))
    throw TamboroError(kForeignMessage);
  if (bytes.size() < kChunkHeader) throw TamboroError(kTruncatedMessage);
  const uint32_t headerLength = Big(bytes, 4, 4);
  // The three fields read below take 6 bytes; a longer header is accepted and its rest passed
  // over.
  if (headerLength < 6) throw TamboroError(kForeignMessage);
  if (headerLength > bytes.size() - kChunkHeader) throw TamboroError(kChunkPastEndMessage);
  const uint32_t type = Big(bytes, 8, 2);
  const uint32_t trackCount = Big(bytes, 10, 2);
  const uint32_t division = Big(bytes, 12, 2);
  if (type > 1) throw TamboroError(kTypeMessage);
  if (division & 0x8000) throw TamboroError(kSmpteMessage);
  if (division == 0) throw TamboroError(kZeroDivisionMessage);

  MidiNotes midi;
  midi.ticksPerQuarter = static_cast<uint16_t>(division);
  uint64_t tempoTick = 0;
  std::size_t at = kChunkHeader + headerLength;
  // Chunks of other kinds are passed over, as the format asks of a reader.
  for (uint32_t tracks = 0; tracks < trackCount;) {
    // Each length is checked before at moves past it, so this cannot wrap. A file with fewer
    // tracks than its header counts ends here with an error.
    if (bytes.size() - at < kChunkHeader) throw TamboroError(kTruncatedMessage);
    const uint32_t length = Big(bytes, at + 4, 4);
    if (length > bytes.size() - at - kChunkHeader) throw TamboroError(kChunkPastEndMessage);
    if (std::equal(bytes.begin() + at, bytes.begin() + at + 4, "MTrk")) {
      TrackReader(bytes.subspan(at + kChunkHeader, length), midi, tempoTick).Read();
      ++tracks;
    }
    at += kChunkHeader + length;
  }
  // Stable, so notes on the same tick keep the order of the file.
  std::stable_sort(
      midi.notes.begin(), midi.notes.end(),
      [](const MidiNotes::Note& a, const MidiNotes::Note& b) { return a.tick < b.tick; });
  return midi;
}

}  // namespace tamboro
