#include "formats/BeatFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Recording.h"
#include "formats/BeatTail.h"
#include "platform/AtomicFileWriter.h"
#include "platform/LittleEndian.h"
#include "platform/Quoted.h"
#include "platform/RegularFile.h"
#include "platform/TamboroError.h"

namespace tamboro {

namespace {

// The settings after the grid, in the file's order, each with its place in the song. The
// file packs them without padding: integers as 4 little-endian bytes (unaligned from the
// groove on), switches as 1 byte, the pads as 9.
template <typename Visit>
constexpr void ForEachSetting(Visit&& visit) {
  visit(&BeatRecord::tempo, &Song::tempo);
  visit(&BeatRecord::barCount, &Song::barCount);
  visit(&BeatRecord::quantize, &Song::quantize);
  visit(&BeatRecord::metronomeOn, &Song::metronomeOn);
  visit(&BeatRecord::grooveIndex, &Song::grooveIndex);
  visit(&BeatRecord::kitIndex, &Song::kitIndex);
  visit(&BeatRecord::overdriveOn, &Song::overdriveOn);
  visit(&BeatRecord::delayOn, &Song::delayOn);
  visit(&BeatRecord::padEnabled, &Song::padEnabled);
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
  // A field's value type alone: a BeatRecord, which holds a string, is no constant.
  ForEachSetting([&](auto field, auto) {
    bytes += BytesOf(std::remove_cvref_t<decltype(std::declval<BeatRecord&>().*field)>{});
  });
  return bytes;
}
static_assert(kBeatGridBytes + SettingsBytes() == kBeatFileSize);

// The record and the tail, one byte past the longest tail read at most.
constexpr std::size_t kMostBytesRead = kBeatFileSize + kMaxBeatTailBytes + 1;

// Fills `bytes` from the file as far as it goes, up to kMostBytesRead; the count read, or -1
// with errno when it cannot be read (a pipe or a device is refused unread: EINVAL). A missing
// file (or a folder) gives nothing.
std::optional<int> ReadUpTo(const std::string& path, std::vector<uint8_t>& bytes) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == EISDIR) return std::nullopt;
    return -1;
  }
  bytes.resize(kMostBytesRead);
  std::size_t total = 0;
  int error = 0;
  while (total < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + total, bytes.size() - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      break;
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  ::close(fd);
  bytes.resize(total);
  if (error == 0) return static_cast<int>(total);
  errno = error;
  return -1;
}

// Of two kits of one name, the one of the beat's number is kept, so a beat whose kit did not
// move loads as it always did; else the first in load order, the user's own kits first.
int KitOfBeat(const EngineState& s, const BeatRecord& beat) {
  const bool numbered = beat.kitIndex >= 0 && beat.kitIndex < s.kits->kitCount;
  if (beat.kitName.empty() || (numbered && s.kits->kitNames[beat.kitIndex] == beat.kitName))
    return numbered ? beat.kitIndex : 0;
  for (int kit = 0; kit < s.kits->kitCount; ++kit)
    if (s.kits->kitNames[kit] == beat.kitName) return kit;
  // As with the digit keys: a kit that is not installed here plays as the first one.
  return numbered ? beat.kitIndex : 0;
}

// Why a file that could not be read is refused, in the words of its user. Access denied is
// the message the program has always shown.
std::string ReadFailedMessage(const std::string& path, int error) {
  if (error == EACCES || error == EPERM) return kOpenFailedMessage;
  if (error == EINVAL) return "Error: " + Quoted(path) + " is a pipe or a device, not a beat file.";
  return "Error: " + Quoted(path) +
         " could not be read: " + std::generic_category().message(error) + ".";
}

// The beat of a file's first 18,464 bytes, its values unchecked.
BeatRecord DecodeFields(std::span<const uint8_t> bytes) {
  BeatRecord beat;
  for (int row = 0; row < kPadCount; ++row)
    std::copy_n(bytes.begin() + row * kGridColumns, kGridColumns, beat.beatGrid[row].begin());
  int offset = kBeatGridBytes;
  ForEachSetting([&](auto field, auto) {
    Get(&bytes[offset], beat.*field);
    offset += BytesOf(beat.*field);
  });
  return beat;
}

// What in the beat the clock and the groove table cannot bear (more columns than the grid
// holds, a groove that does not exist, ticks shorter than a frame); empty when nothing.
std::string BeatFault(const BeatRecord& beat) {
  if (beat.barCount < 1 || beat.barCount > kMaxBars)
    return "its loop has " + std::to_string(beat.barCount) + " bars, and a beat has 1 to 16";
  if (beat.grooveIndex < 0 || beat.grooveIndex >= kGrooveCount)
    return "it names groove " + std::to_string(beat.grooveIndex) + ", and the grooves are 0 to 9";
  if (beat.tempo < 20 || beat.tempo > 60000)
    return "its tempo is " + std::to_string(beat.tempo) + ", and a beat plays at 20 to 60000";
  return "";
}

}  // namespace

void TakeBeatFields(const EngineState& s, BeatRecord& beat) noexcept {
  beat.beatGrid = s.song.beatGrid;
  ForEachSetting([&](auto field, auto place) { beat.*field = s.song.*place; });
}

void NameBeatKit(const EngineState& s, BeatRecord& beat) {
  if (beat.kitIndex >= 0 && beat.kitIndex < s.kits->kitCount)
    beat.kitName = s.kits->kitNames[beat.kitIndex];
}

BeatRecord BeatOfState(const EngineState& s) {
  BeatRecord beat;
  TakeBeatFields(s, beat);
  NameBeatKit(s, beat);
  return beat;
}

void ApplyBeat(EngineState& s, const BeatRecord& beat) {
  BeatSettings kept = SettingsToKeep(s);
  KeepWholeBeat(s, kept);  // the beat it replaces is one undo step away
  s.song.beatGrid = beat.beatGrid;
  ForEachSetting([&](auto field, auto place) { s.song.*place = beat.*field; });
  s.song.kitIndex = KitOfBeat(s, beat);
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

std::vector<uint8_t> EncodeBeatFile(const BeatRecord& beat) {
  const BeatBytes record = EncodeBeat(beat);
  std::vector<uint8_t> bytes(record.begin(), record.end());
  const std::vector<uint8_t> tail = EncodeBeatTail({beat.kitName});
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

std::optional<BeatRecord> DecodeBeat(std::span<const uint8_t> bytes) {
  if (bytes.size() < static_cast<std::size_t>(kBeatFileSize)) return std::nullopt;
  BeatRecord beat = DecodeFields(bytes);
  if (!BeatFault(beat).empty()) return std::nullopt;
  return beat;
}

std::optional<BeatRecord> ReadBeatFile(const std::string& path, std::string* tailProblem) {
  std::vector<uint8_t> bytes;
  const std::optional<int> count = ReadUpTo(path, bytes);
  if (!count) return std::nullopt;
  if (*count < 0) throw TamboroError(ReadFailedMessage(path, errno));
  if (*count == 0) throw TamboroError("Error: " + Quoted(path) + " is empty, not a beat file.");
  if (*count < kBeatFileSize)
    throw TamboroError("Error: " + Quoted(path) + " is too short for a beat file (" +
                       std::to_string(*count) + " bytes of 18464).");
  BeatRecord beat = DecodeFields(bytes);
  const std::string fault = BeatFault(beat);
  if (!fault.empty()) throw TamboroError("Error: " + Quoted(path) + " is damaged: " + fault + ".");
  const DecodedBeatTail decoded =
      DecodeBeatTail(std::span<const uint8_t>(bytes).subspan(kBeatFileSize));
  if (decoded.problem && tailProblem)
    *tailProblem = "Ignored the bytes after the 18,464th of " + Quoted(path) + " (" +
                   *decoded.problem + "); the kit is chosen by its number.";
  beat.kitName = decoded.tail.kitName;
  return beat;
}

std::string SaveFailedMessage(const std::string& path, const std::system_error& error) {
  // The file could be made but not filled: say why. A file that cannot be made at all (no
  // such folder, access denied, a read-only file) has the message it has always had.
  const int code = error.code().value();
  std::string reason;
  if (code == ENOSPC) reason = "the disk is full";
  if (code == EDQUOT) reason = "the disk quota is used up";
  if (code == EFBIG) reason = "the file would exceed the file size limit";
  if (code == EIO) reason = "the disk reported an error";
  if (reason.empty()) return kCreateFailedMessage;
  return "Error: could not save " + Quoted(path) + ": " + reason + ".";
}

void WriteBeatFile(const std::string& path, const BeatRecord& beat) {
  const std::vector<uint8_t> bytes = EncodeBeatFile(beat);
  AtomicFileWriter file(path);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

// Called while nothing renders (the sound is stopped, or not yet started).
bool LoadBeat(EngineState& state, EngineHost& host, const std::string& path) {
  std::optional<BeatRecord> beat;
  std::string tailProblem;
  try {
    beat = ReadBeatFile(path, &tailProblem);
  } catch (const TamboroError& error) {
    host.ShowMessage(error.what());
    return false;
  }
  if (!beat) return false;
  if (!tailProblem.empty()) host.LogLine(tailProblem);
  ApplyBeat(state, *beat);
  return true;
}

bool SaveBeat(const BeatRecord& beat, EngineHost& host, const std::string& path) {
  try {
    WriteBeatFile(path, beat);
    return true;
  } catch (const std::system_error& error) {
    host.ShowMessage(SaveFailedMessage(path, error));
    return false;
  }
}

}  // namespace tamboro
