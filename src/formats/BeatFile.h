#pragma once
// The beat file: the whole grid and the nine settings that travel with a beat, as one packed
// little-endian record of 18,464 bytes with no header, then a tail (formats/BeatTail.h) that
// names the beat's kit. GUI thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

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
  // Of the tail: the kit's name, which finds the kit when kits added since have moved it to
  // another number; empty when the file has no tail (or its kit had no name).
  std::string kitName;
};

using BeatBytes = std::array<uint8_t, kBeatFileSize>;

BeatRecord BeatOfState(const EngineState& state);
// Its parts: the grid and the settings, which allocate nothing (a change on the sound's path
// may take them), and the name of the beat's kit, which only code of changes writes.
void TakeBeatFields(const EngineState& state, BeatRecord& beat) noexcept;
void NameBeatKit(const EngineState& state, BeatRecord& beat);

// Puts the beat into the engine as one undo step (KeepWholeBeat). The kit is the loaded kit
// of the beat's kit name (the one of its number when that one has the name, else the first of
// that name), or else the kit of its number; a number that names no loaded kit becomes 0.
void ApplyBeat(EngineState& state, const BeatRecord& beat);

// The record, without the tail.
BeatBytes EncodeBeat(const BeatRecord& beat);

// The whole file: the record and its tail.
std::vector<uint8_t> EncodeBeatFile(const BeatRecord& beat);

// The beat of a file's first 18,464 bytes; nothing when there are fewer, or when barCount,
// grooveIndex or tempo lie outside what the engine can play (1..16, 0..9, 20..60,000). The
// bytes after them are not looked at.
std::optional<BeatRecord> DecodeBeat(std::span<const uint8_t> bytes);

// The beat at `path`, or nothing when no file (or a folder) is there. Throws TamboroError
// with the message to show: kOpenFailedMessage when access is denied; else one that names
// the file and what is wrong with it (a pipe or a device, unreadable, empty, too short, or
// values that DecodeBeat refuses). A tail that is damaged or foreign never refuses the beat:
// it is ignored (the kit found by its number), and `tailProblem`, when given, gets a line for
// the log that says why.
std::optional<BeatRecord> ReadBeatFile(const std::string& path, std::string* tailProblem = nullptr);

// Replaces `path` with the beat and its tail once they are completely written. Throws
// std::system_error.
void WriteBeatFile(const std::string& path, const BeatRecord& beat);

// The message of a failed save of `path`: kCreateFailedMessage when the file cannot be
// created (no such folder, access denied, a read-only file); else one that names the file
// and the reason (a full disk, a quota, a size limit, a disk error).
std::string SaveFailedMessage(const std::string& path, const std::system_error& error);

// Reads the file straight into the engine's beat fields and nothing else, while nothing
// renders. A missing file changes nothing and shows nothing; an unreadable or refused one
// changes nothing and shows ReadBeatFile's message. An ignored tail is a log line. True when
// the beat was loaded.
bool LoadBeat(EngineState& state, EngineHost& host, const std::string& path);

// Writes `beat` to `path`; on failure shows SaveFailedMessage, and a file that was there stays
// as it was. True when the file was written.
bool SaveBeat(const BeatRecord& beat, EngineHost& host, const std::string& path);

}  // namespace tamboro
