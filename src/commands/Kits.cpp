#include "commands/Kits.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "commands/KitPath.h"
#include "engine/Rounding.h"
#include "formats/PCMWaveReader.h"
#include "formats/SndFileReader.h"
#include "formats/WaveChecks.h"
#include "formats/WaveStream.h"
#include "platform/LittleEndian.h"
#include "platform/ReadOnlyFile.h"
#include "platform/RegularFile.h"
#include "platform/SharedLibrary.h"
#include "platform/TamboroError.h"
#include "platform/WaveFormat.h"

namespace tamboro {

namespace {

constexpr char kKitExtension[] = ".kit";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The four-byte tag, upper-cased, or an error when the file ends before it.
std::string ReadTag(std::FILE* file) {
  char tag[4];
  if (std::fread(tag, 1, 4, file) != 4) throw TamboroError("Read beyond end of file");
  std::string text(tag, 4);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Reads past `bytes` header bytes whose values are not used; the file must hold them.
void Skip(std::FILE* file, size_t bytes) {
  char buffer[8];
  while (bytes > 0) {
    const size_t part = std::min(bytes, sizeof buffer);
    if (std::fread(buffer, 1, part, file) != part) throw TamboroError("Read beyond end of file");
    bytes -= part;
  }
}

uint16_t ReadWord(std::FILE* file) {
  uint8_t b[2];
  if (std::fread(b, 1, 2, file) != 2) throw TamboroError("Read beyond end of file");
  return GetLe16(b);
}

// The kit files of the folder by file name in byte order, so a kit's number is the same on
// every machine.
std::vector<std::string> KitFileNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::string extension = name.size() > 4 ? name.substr(name.size() - 4) : "";
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == kKitExtension && !it->is_directory(error)) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The kit files of every folder, folder after folder: each one's folder and file name.
std::vector<std::pair<std::string, std::string>> KitFiles(const std::vector<std::string>& folders) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& folder : folders) {
    for (std::string& name : KitFileNames(folder)) files.emplace_back(folder, std::move(name));
  }
  return files;
}

// One line of a text file; a line ends at LF; past the end a line reads as empty. Trailing
// blanks and CRs (CR LF endings, and what editors on Windows leave) are not part of it.
std::string NextLine(std::istream& in) {
  std::string line;
  if (!std::getline(in, line)) return "";
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.pop_back();
  return line;
}

// The "choke 1 2 ..." lines after a kit's pads (lines older readers ignore): each puts the
// pads it names, separated by blanks, in one group. A line with anything else in it is not a
// choke line and is skipped.
void ReadChokeGroups(std::istream& kit, std::array<uint8_t, kPadCount>& groups) {
  groups.fill(0);
  uint8_t group = 0;
  for (std::string line; std::getline(kit, line);) {
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word != "choke") continue;
    std::vector<int> pads;
    bool valid = true;
    while (valid && words >> word) {
      valid = word.size() == 1 && word[0] >= '1' && word[0] <= '9';
      if (valid) pads.push_back(word[0] - '1');
    }
    if (!valid || pads.size() < 2 || group == UINT8_MAX) continue;
    ++group;
    for (const int pad : pads) groups[pad] = group;
  }
}

int16_t ToInt16(float value) {
  // Float data may lie beyond -1..1 or be no number at all: clip instead of wrapping.
  if (std::isnan(value)) return 0;
  return static_cast<int16_t>(NearestProduct(std::clamp(value, -1.0f, 1.0f), 32767.0));
}

// The 16-bit values the voices play of a WAV file: of a file with more than two channels, the
// first two. Converted a chunk at a time, so no float copy of the whole file is ever made.
struct SampleValues {
  std::unique_ptr<int16_t[]> data;
  int32_t length = 0;  // values
  int32_t rate = 0;
  int32_t channels = 0;  // of the file
};

// Converts what `reader` gives, at most `room` frames of `channels`, a chunk at a time.
template <class Reader>
SampleValues ReadSampleValues(Reader& reader, int32_t rate, int32_t channels, int64_t room) {
  SampleValues values;
  values.rate = rate;
  values.channels = channels;
  const int32_t kept = std::min(channels, 2);
  constexpr int32_t kChunkFrames = 4096;
  std::vector<float> chunk(static_cast<size_t>(kChunkFrames) * channels);
  auto data = std::make_unique_for_overwrite<int16_t[]>(static_cast<size_t>(room * kept));
  int16_t* to = data.get();
  for (int64_t frames = 0; frames < room;) {
    const auto wanted = static_cast<int32_t>(std::min<int64_t>(kChunkFrames, room - frames));
    const int32_t read = reader.ReadFloats(chunk.data(), wanted);
    if (read == 0) break;
    for (const float* frame = chunk.data(); frame < chunk.data() + int64_t{read} * channels;
         frame += channels)
      for (int32_t c = 0; c < kept; ++c) *to++ = ToInt16(frame[c]);
    frames += read;
  }
  values.length = ClampToInt32(to - data.get());
  values.data = std::move(data);
  return values;
}

SampleValues ReadWavValues(const std::string& path) {
  TFileWaveStream stream(path, nullptr);
  TPCMWaveReader reader(stream);
  reader.SetSizeHint(stream.fileSize());
  // The chunks come interleaved by the reader's channels, which are the file's. A file gives
  // at most FrameRoom() frames: the header's count, bounded by the bytes the file holds.
  return ReadSampleValues(reader, ClampToInt32(stream.format().nSamplesPerSec),
                          reader.pcmFormat().nChannels, reader.FrameRoom());
}

}  // namespace

bool CheckWavFile(EngineHost& host, const std::string& path) {
  ClearReadOnly(path);
  // Nothing but a regular file: a folder (what a kit's empty line names) or a pipe fails.
  std::FILE* file = OpenRegularFileStream(path);
  if (file == nullptr) {
    host.ShowWarning("An error occurred while opening " + Quoted(path));
    return false;
  }
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{file};
  bool isWave = ReadTag(file) == "RIFF";
  if (isWave) {
    Skip(file, 4);
    isWave = ReadTag(file) == "WAVE" && ReadTag(file) == "FMT ";
  }
  if (!isWave) {
    host.ShowWarning(Quoted(path) + " is not a valid WAV-file.");
    return false;
  }
  Skip(file, 4);
  // Besides plain PCM, float and extensible WAV (what sox writes from a deep or many-channel
  // file, and what a kit import writes for a sample at another level) decode exactly too.
  const uint16_t tag = ReadWord(file);
  if (tag != kWaveFormatPcm && tag != kWaveFormatIeeeFloat && tag != kWaveFormatExtensible) {
    host.ShowWarning(Quoted(path) + " appears to be a compressed WAV-file (ADPCM, MP3, Ogg, etc.)");
    return false;
  }
  Skip(file, 2 + 4 + 4);
  return true;
}

void LoadSample(EngineState& state, EngineHost& host, const std::string& path, int entry) {
  TSample& sample = state.sampleBank.at(static_cast<size_t>(entry));
  sample.loaded = false;
  sample.length = 0;
  sample.data.reset();
  try {
    SampleValues values;
    if (IsRiffWave(path)) {
      if (!CheckWavFile(host, path)) return;
      values = ReadWavValues(path);
    } else {
      std::optional<TSndFileReader> reader;
      try {
        reader.emplace(path);
      } catch (const MissingLibraryError&) {
        throw;  // says which library to install, not that the file is foreign
      } catch (const TamboroError&) {
        // Neither WAV nor anything libsndfile knows: the message a foreign file always had.
        host.ShowWarning(Quoted(path) + " is not a valid WAV-file.");
        return;
      }
      values = ReadSampleValues(*reader, reader->rate(), reader->channels(), reader->FrameRoom());
    }
    sample.data = std::move(values.data);
    sample.length = values.length;
    sample.stereo = values.channels > 1;
    sample.fileRate = values.rate;
    sample.ratio = static_cast<float>(static_cast<double>(values.rate) / state.sampleRate);
    sample.loaded = true;
  } catch (const std::exception& e) {
    // A damaged file costs its pad, not the start-up.
    host.ShowWarning(Quoted(path) + ": " + e.what());
  }
}

void SwapKits(EngineState& state, EngineState& loaded) noexcept {
  for (int entry = 1; entry < kSampleBankSize; ++entry) {
    std::swap(state.sampleBank[entry], loaded.sampleBank[entry]);
  }
  std::swap(state.kitNames, loaded.kitNames);
  std::swap(state.kitFiles, loaded.kitFiles);
  std::swap(state.kitCount, loaded.kitCount);
  std::swap(state.chokeGroups, loaded.chokeGroups);
  // The kit in play, and those of the beats in the undo history, stay the same kits when the
  // kits before them are numbered anew.
  std::array<int32_t, kMaxKits> placeOfKit;
  placeOfKit.fill(-1);
  for (int old = 0; old < loaded.kitCount; ++old) {
    for (int now = 0; now < state.kitCount; ++now) {
      if (state.kitFiles[now] == loaded.kitFiles[old]) placeOfKit[old] = now;
    }
  }
  const bool placed =
      state.kitIndex >= 0 && state.kitIndex < kMaxKits && placeOfKit[state.kitIndex] >= 0;
  state.kitIndex = placed ? placeOfKit[state.kitIndex] : 0;
  state.undo.RenumberKits(placeOfKit);
  // The metronome's sample stays, so its click plays on through the swap.
  for (TVoice& voice : state.voices) {
    if (voice.sampleIndex != kMetronomeSample) voice = TVoice{false, -1, 0.0, 0.0, 0.0};
  }
}

int KitPlace(const std::vector<std::string>& soundsFolders, const std::string& kitFile) {
  const auto files = KitFiles(soundsFolders);
  std::error_code error;
  for (size_t i = 0; i < files.size(); ++i) {
    if (std::filesystem::equivalent(files[i].first + files[i].second, kitFile, error))
      return static_cast<int>(i);
  }
  return -1;
}

void LoadKits(EngineState& state, EngineHost& host) {
  state.kitCount = 0;
  state.chokeGroups = {};
  int entry = 0;
  for (const auto& [folder, name] : KitFiles(state.soundsFolders)) {
    if (state.kitCount == kMaxKits) break;
    const std::string path = folder + name;
    const std::optional<std::string> text = ReadRegularFile(path);
    const bool opened = text.has_value();
    std::istringstream kit(text.value_or(""));
    if (!opened) host.ShowWarning("An error occurred while opening " + Quoted(path));
    // A kit that cannot be read still takes its number, so later kits keep theirs.
    std::string& kitName = state.kitNames[static_cast<size_t>(state.kitCount)];
    kitName = NextLine(kit);
    state.kitFiles[static_cast<size_t>(state.kitCount)] = path;
    ++state.kitCount;
    host.LogLine("Importing kit: " + path + " " + Quoted(kitName));
    for (int pad = 0; pad < kPadCount; ++pad) {
      ++entry;
      if (opened) LoadSample(state, host, ResolveKitPath(folder, NextLine(kit)), entry);
    }
    ReadChokeGroups(kit, state.chokeGroups[static_cast<size_t>(state.kitCount - 1)]);
  }
  host.LogLine("Total number of Drumkits: " + std::to_string(state.kitCount));
}

}  // namespace tamboro
