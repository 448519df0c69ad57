#pragma once
// The beat file: the whole grid and the nine settings that travel with a beat, as one packed
// little-endian record of 18,464 bytes with no header. GUI thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/EngineHost.h"
#include "engine/EngineState.h"

namespace tamboro {

constexpr int kBeatGridBytes = kPadCount * kGridColumns;  // 18,432
constexpr int kBeatFileSize = kBeatGridBytes + 32;        // 18,464

inline constexpr char kOpenFailedMessage[] = "Error: file could not be opened!";
inline constexpr char kCreateFailedMessage[] = "Error: could not create file!";

// One beat as the file holds it.
struct BeatRecord {
  std::array<std::array<uint8_t, kGridColumns>, kPadCount> beatGrid{};
  int32_t tempo = 0;
  int32_t barCount = 0;
  int32_t quantize = 0;
  bool metronomeOn = false;
  int32_t grooveIndex = 0;
  int32_t kitIndex = 0;
  bool overdriveOn = false;
  bool delayOn = false;
  std::array<bool, kPadCount> padEnabled{};
};

using BeatBytes = std::array<uint8_t, kBeatFileSize>;

BeatRecord BeatOfState(const EngineState& state);

// Puts the beat into the engine as one undo step (KeepWholeBeat); a kit number that names no
// loaded kit becomes 0.
void ApplyBeat(EngineState& state, const BeatRecord& beat);

BeatBytes EncodeBeat(const BeatRecord& beat);

// The beat of a file's first 18,464 bytes; nothing when there are fewer, or when barCount,
// grooveIndex or tempo lie outside what the engine can play (1..16, 0..9, 20..60,000).
std::optional<BeatRecord> DecodeBeat(std::span<const uint8_t> bytes);

// The beat at `path`, or nothing when no file is there. Throws TamboroError with
// kOpenFailedMessage when the file cannot be read or is refused by DecodeBeat.
std::optional<BeatRecord> ReadBeatFile(const std::string& path);

// Replaces `path` with the beat once it is completely written. Throws std::system_error.
void WriteBeatFile(const std::string& path, const BeatRecord& beat);

// Reads the file straight into the engine's beat fields and nothing else. A missing file
// changes nothing and shows nothing; an unreadable or refused one changes nothing and shows
// kOpenFailedMessage. True when the beat was loaded.
bool LoadBeat(EngineState& state, EngineHost& host, const std::string& path);

// Writes the engine's beat to `path`; on failure shows kCreateFailedMessage, and a file that
// was there stays as it was. True when the file was written.
bool SaveBeat(const EngineState& state, EngineHost& host, const std::string& path);

}  // namespace tamboro
