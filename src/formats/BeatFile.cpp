#include "formats/BeatFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "engine/EngineLock.h"
#include "platform/AtomicFileWriter.h"
#include "platform/LittleEndian.h"
#include "platform/RegularFile.h"
#include "platform/TamboroError.h"

namespace tamboro {

namespace {

constexpr int kTempoOffset = kBeatGridBytes;
constexpr int kBarCountOffset = kTempoOffset + 4;
constexpr int kQuantizeOffset = kBarCountOffset + 4;
constexpr int kMetronomeOffset = kQuantizeOffset + 4;
constexpr int kGrooveOffset = kMetronomeOffset + 1;  // odd: integers are unaligned
constexpr int kKitOffset = kGrooveOffset + 4;
constexpr int kOverdriveOffset = kKitOffset + 4;
constexpr int kDelayOffset = kOverdriveOffset + 1;
constexpr int kPadsOffset = kDelayOffset + 1;
static_assert(kPadsOffset + kPadCount == kBeatFileSize);

void PutInt32(BeatBytes& bytes, int offset, int32_t value) {
  PutLe32(&bytes[offset], static_cast<uint32_t>(value));
}

int32_t GetInt32(std::span<const uint8_t> bytes, int offset) {
  return static_cast<int32_t>(GetLe32(&bytes[offset]));
}

// Fills `bytes` from the file as far as it goes; the count read, or -1 when it cannot be read
// (a pipe or a device is refused unread). A missing file (or a folder) gives nothing.
std::optional<int> ReadUpTo(const std::string& path, BeatBytes& bytes) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == EISDIR) return std::nullopt;
    return -1;
  }
  int total = 0;
  while (total < kBeatFileSize) {
    const ssize_t got = ::read(fd, bytes.data() + total, kBeatFileSize - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      total = -1;
      break;
    }
    if (got == 0) break;
    total += static_cast<int>(got);
  }
  ::close(fd);
  return total;
}

}  // namespace

BeatRecord BeatOfState(const EngineState& s) {
  BeatRecord beat;
  beat.beatGrid = s.beatGrid;
  beat.tempo = s.tempo;
  beat.barCount = s.barCount;
  beat.quantize = s.quantize;
  beat.metronomeOn = s.metronomeOn;
  beat.grooveIndex = s.grooveIndex;
  beat.kitIndex = s.kitIndex;
  beat.overdriveOn = s.overdriveOn;
  beat.delayOn = s.delayOn;
  beat.padEnabled = s.padEnabled;
  return beat;
}

void ApplyBeat(EngineState& s, const BeatRecord& beat) {
  s.beatGrid = beat.beatGrid;
  s.undo.Clear();  // another beat: its own history
  s.tempo = beat.tempo;
  s.barCount = beat.barCount;
  s.quantize = beat.quantize;
  s.metronomeOn = beat.metronomeOn;
  s.grooveIndex = beat.grooveIndex;
  // As with the digit keys: a kit that is not installed here plays as the first one.
  s.kitIndex = beat.kitIndex >= 0 && beat.kitIndex < s.kitCount ? beat.kitIndex : 0;
  s.overdriveOn = beat.overdriveOn;
  s.delayOn = beat.delayOn;
  s.padEnabled = beat.padEnabled;
}

BeatBytes EncodeBeat(const BeatRecord& beat) {
  BeatBytes bytes{};
  for (int row = 0; row < kPadCount; ++row)
    std::copy(beat.beatGrid[row].begin(), beat.beatGrid[row].end(),
              bytes.begin() + row * kGridColumns);
  PutInt32(bytes, kTempoOffset, beat.tempo);
  PutInt32(bytes, kBarCountOffset, beat.barCount);
  PutInt32(bytes, kQuantizeOffset, beat.quantize);
  bytes[kMetronomeOffset] = beat.metronomeOn ? 1 : 0;
  PutInt32(bytes, kGrooveOffset, beat.grooveIndex);
  PutInt32(bytes, kKitOffset, beat.kitIndex);
  bytes[kOverdriveOffset] = beat.overdriveOn ? 1 : 0;
  bytes[kDelayOffset] = beat.delayOn ? 1 : 0;
  for (int pad = 0; pad < kPadCount; ++pad) bytes[kPadsOffset + pad] = beat.padEnabled[pad] ? 1 : 0;
  return bytes;
}

std::optional<BeatRecord> DecodeBeat(std::span<const uint8_t> bytes) {
  if (bytes.size() < static_cast<std::size_t>(kBeatFileSize)) return std::nullopt;
  BeatRecord beat;
  for (int row = 0; row < kPadCount; ++row)
    std::copy_n(bytes.begin() + row * kGridColumns, kGridColumns, beat.beatGrid[row].begin());
  beat.tempo = GetInt32(bytes, kTempoOffset);
  beat.barCount = GetInt32(bytes, kBarCountOffset);
  beat.quantize = GetInt32(bytes, kQuantizeOffset);
  beat.metronomeOn = bytes[kMetronomeOffset] != 0;
  beat.grooveIndex = GetInt32(bytes, kGrooveOffset);
  beat.kitIndex = GetInt32(bytes, kKitOffset);
  beat.overdriveOn = bytes[kOverdriveOffset] != 0;
  beat.delayOn = bytes[kDelayOffset] != 0;
  for (int pad = 0; pad < kPadCount; ++pad) beat.padEnabled[pad] = bytes[kPadsOffset + pad] != 0;
  // Values the clock and the groove table cannot bear: more columns than the grid holds, a
  // groove that does not exist, ticks shorter than a frame.
  if (beat.barCount < 1 || beat.barCount > kMaxBars) return std::nullopt;
  if (beat.grooveIndex < 0 || beat.grooveIndex >= kGrooveCount) return std::nullopt;
  if (beat.tempo < 20 || beat.tempo > 60000) return std::nullopt;
  return beat;
}

std::optional<BeatRecord> ReadBeatFile(const std::string& path) {
  BeatBytes bytes{};
  const std::optional<int> count = ReadUpTo(path, bytes);
  if (!count) return std::nullopt;
  std::optional<BeatRecord> beat;
  if (*count == kBeatFileSize) beat = DecodeBeat(bytes);
  if (!beat) throw TamboroError(kOpenFailedMessage);
  return beat;
}

void WriteBeatFile(const std::string& path, const BeatRecord& beat) {
  const BeatBytes bytes = EncodeBeat(beat);
  AtomicFileWriter file(path);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

// The file is read and written without the engine lock, so the sound plays on meanwhile; the
// state is read and changed under it.
bool LoadBeat(EngineState& state, EngineHost& host, const std::string& path) {
  std::optional<BeatRecord> beat;
  try {
    beat = ReadBeatFile(path);
  } catch (const TamboroError& error) {
    host.ShowMessage(error.what());
    return false;
  }
  if (!beat) return false;
  LockedChange([&] { ApplyBeat(state, *beat); });
  return true;
}

bool SaveBeat(const EngineState& state, EngineHost& host, const std::string& path) {
  const BeatRecord beat = LockedChange([&] { return BeatOfState(state); });
  try {
    WriteBeatFile(path, beat);
    return true;
  } catch (const std::system_error&) {
    host.ShowMessage(kCreateFailedMessage);
    return false;
  }
}

}  // namespace tamboro
