#include "formats/BeatFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "engine/EngineLock.h"
#include "engine/Recording.h"
#include "platform/AtomicFileWriter.h"
#include "platform/LittleEndian.h"
#include "platform/RegularFile.h"
#include "platform/TamboroError.h"

namespace tamboro {

namespace {

// The settings after the grid, in the file's order, each with its place in the engine. The
// file packs them without padding: integers as 4 little-endian bytes (unaligned from the
// groove on), switches as 1 byte, the pads as 9.
template <typename Visit>
constexpr void ForEachSetting(Visit&& visit) {
  visit(&BeatRecord::tempo, &EngineState::tempo);
  visit(&BeatRecord::barCount, &EngineState::barCount);
  visit(&BeatRecord::quantize, &EngineState::quantize);
  visit(&BeatRecord::metronomeOn, &EngineState::metronomeOn);
  visit(&BeatRecord::grooveIndex, &EngineState::grooveIndex);
  visit(&BeatRecord::kitIndex, &EngineState::kitIndex);
  visit(&BeatRecord::overdriveOn, &EngineState::overdriveOn);
  visit(&BeatRecord::delayOn, &EngineState::delayOn);
  visit(&BeatRecord::padEnabled, &EngineState::padEnabled);
}

using PadSwitches = std::array<bool, kPadCount>;

constexpr int BytesOf(int32_t) { return 4; }
constexpr int BytesOf(bool) { return 1; }
constexpr int BytesOf(const PadSwitches&) { return kPadCount; }

void Put(uint8_t* at, int32_t value) { PutLe32(at, static_cast<uint32_t>(value)); }
void Put(uint8_t* at, bool value) { *at = value ? 1 : 0; }
void Put(uint8_t* at, const PadSwitches& pads) {
  for (int pad = 0; pad < kPadCount; ++pad) Put(at + pad, pads[pad]);
}

void Get(const uint8_t* at, int32_t& value) { value = static_cast<int32_t>(GetLe32(at)); }
void Get(const uint8_t* at, bool& value) { value = *at != 0; }
void Get(const uint8_t* at, PadSwitches& pads) {
  for (int pad = 0; pad < kPadCount; ++pad) Get(at + pad, pads[pad]);
}

constexpr int SettingsBytes() {
  int bytes = 0;
  ForEachSetting([&](auto field, auto) { bytes += BytesOf(BeatRecord{}.*field); });
  return bytes;
}
static_assert(kBeatGridBytes + SettingsBytes() == kBeatFileSize);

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
  ForEachSetting([&](auto field, auto place) { beat.*field = s.*place; });
  return beat;
}

void ApplyBeat(EngineState& s, const BeatRecord& beat) {
  KeepWholeBeat(s);  // the beat it replaces is one undo step away
  s.beatGrid = beat.beatGrid;
  ForEachSetting([&](auto field, auto place) { s.*place = beat.*field; });
  // As with the digit keys: a kit that is not installed here plays as the first one.
  if (s.kitIndex < 0 || s.kitIndex >= s.kitCount) s.kitIndex = 0;
}

BeatBytes EncodeBeat(const BeatRecord& beat) {
  BeatBytes bytes{};
  for (int row = 0; row < kPadCount; ++row)
    std::copy(beat.beatGrid[row].begin(), beat.beatGrid[row].end(),
              bytes.begin() + row * kGridColumns);
  int offset = kBeatGridBytes;
  ForEachSetting([&](auto field, auto) {
    Put(&bytes[offset], beat.*field);
    offset += BytesOf(beat.*field);
  });
  return bytes;
}

std::optional<BeatRecord> DecodeBeat(std::span<const uint8_t> bytes) {
  if (bytes.size() < static_cast<std::size_t>(kBeatFileSize)) return std::nullopt;
  BeatRecord beat;
  for (int row = 0; row < kPadCount; ++row)
    std::copy_n(bytes.begin() + row * kGridColumns, kGridColumns, beat.beatGrid[row].begin());
  int offset = kBeatGridBytes;
  ForEachSetting([&](auto field, auto) {
    Get(&bytes[offset], beat.*field);
    offset += BytesOf(beat.*field);
  });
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
