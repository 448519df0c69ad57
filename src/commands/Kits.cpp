#include "commands/Kits.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "commands/KitPath.h"
#include "engine/Rounding.h"
#include "engine/SampleRate.h"
#include "formats/PCMWaveReader.h"
#include "formats/SampleLength.h"
#include "formats/SndFileReader.h"
#include "formats/WaveChecks.h"
#include "formats/WaveStream.h"
#include "platform/LittleEndian.h"
#include "platform/OpenFailure.h"
#include "platform/Quoted.h"
#include "platform/RegularFile.h"
#include "platform/SharedLibrary.h"
#include "platform/TamboroError.h"
#include "platform/WaveFormat.h"

namespace tamboro {

namespace {

constexpr char kKitExtension[] = ".kit";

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

}  // namespace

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

namespace {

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

// The 16-bit values the voices play of a sample file: of a file with more than two channels,
// the first two. Converted a chunk at a time, so no float copy of the whole file is ever made.
struct SampleValues {
  SampleData<int16_t> data;
  int32_t rate = 0;
  int32_t channels = 0;  // of the file
};

template <class Reader>
SampleValues ReadSampleValues(Reader& reader, int32_t rate, int32_t channels) {
  return {ReadWholeSample<int16_t>(reader, rate, channels, std::min(channels, 2), ToInt16), rate,
          channels};
}

SampleValues ReadWavValues(const std::string& path) {
  TFileWaveStream stream(path, nullptr);
  TPCMWaveReader reader(stream);
  reader.SetSizeHint(stream.fileSize());
  // The chunks come interleaved by the reader's channels, which are the file's.
  return ReadSampleValues(reader, ClampToInt32(stream.format().nSamplesPerSec),
                          reader.pcmFormat().nChannels);
}

// The host of one pad's loading: every message it shows or logs starts with the kit and pad
// it is about, so the user knows which line of which kit file to mend.
class PadHost : public EngineHost {
 public:
  PadHost(EngineHost& host, std::string pad) : host_(host), pad_(std::move(pad)) {}
  void RefreshDisplay(bool labels, bool pads) override { host_.RefreshDisplay(labels, pads); }
  void LogLine(const std::string& line) override { host_.LogLine(pad_ + ": " + line); }
  void ShowWarning(const std::string& text) override { host_.ShowWarning(pad_ + ": " + text); }
  void ShowMessage(const std::string& text) override { host_.ShowMessage(pad_ + ": " + text); }

 private:
  EngineHost& host_;
  std::string pad_;
};

// The entry holds no sound; the voices never read it.
void Unload(TSample& sample) {
  sample.loaded = false;
  sample.length = 0;
  sample.data.reset();
}

// How messages name a kit: by its name and its file, as the user sees and edits them.
std::string KitTitle(const std::string& kitName, const std::string& fileName) {
  return "Kit " + Quoted(kitName) + " (" + fileName + ")";
}

// "3", "3 and 7", "1, 3 and 7".
std::string PadList(const std::vector<int>& pads) {
  std::string text;
  for (size_t i = 0; i < pads.size(); ++i) {
    if (i > 0) text += i + 1 == pads.size() ? " and " : ", ";
    text += std::to_string(pads[i]);
  }
  return text;
}

}  // namespace

bool CheckWavFile(EngineHost& host, const std::string& path) {
  // Reading needs no write permission: the user's files stay as they are. Nothing but a
  // regular file is opened: a folder or a pipe fails, and says what it is.
  std::FILE* file = OpenRegularFileStream(path);
  if (file == nullptr) {
    host.ShowWarning(OpenFailureText(path));
    return false;
  }
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{file};
  struct stat info {};
  if (::fstat(::fileno(file), &info) == 0 && info.st_size == 0) {
    host.ShowWarning(Quoted(path) + " is an empty file");
    return false;
  }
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

namespace {

// (Re)loads `sample` from a sample file for play at `sampleRate`.
void LoadSampleInto(TSample& sample, int32_t sampleRate, EngineHost& host,
                    const std::string& path) {
  Unload(sample);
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
      values = ReadSampleValues(*reader, reader->rate(), reader->channels());
    }
    if (values.data.cut) host.LogLine(SampleCutText(path, values.rate, values.channels));
    sample.data = std::move(values.data.values);
    sample.length = ClampToInt32(values.data.count);
    sample.stereo = values.channels > 1;
    sample.fileRate = values.rate;
    sample.ratio = SampleRatio(values.rate, sampleRate);
    sample.loaded = true;
  } catch (const std::bad_alloc&) {
    host.ShowWarning(Quoted(path) + " is too large to load: there is not enough memory");
  } catch (const std::exception& e) {
    // A damaged file costs its pad, not the start-up.
    host.ShowWarning(Quoted(path) + ": " + e.what());
  }
}

}  // namespace

void LoadSample(EngineState& state, EngineHost& host, const std::string& path, int entry) {
  LoadSampleInto(state.kits->sampleBank.at(static_cast<size_t>(entry)), state.sampleRate, host,
                 path);
}

void SwapKits(EngineState& state, std::unique_ptr<KitBank>& loaded) noexcept {
  // The metronome's sample stays, so its click plays on through the swap.
  std::swap(state.kits->sampleBank[kMetronomeSample], loaded->sampleBank[kMetronomeSample]);
  std::swap(state.kits, loaded);
  const KitBank& now = *state.kits;
  const KitBank& before = *loaded;
  // The kit in play, and those of the beats in the undo history, stay the same kits when the
  // kits before them are numbered anew.
  std::array<int32_t, kMaxKits> placeOfKit;
  placeOfKit.fill(-1);
  for (int old = 0; old < before.kitCount; ++old) {
    for (int place = 0; place < now.kitCount; ++place) {
      if (now.kitFiles[place] == before.kitFiles[old]) placeOfKit[old] = place;
    }
  }
  const bool placed = state.song.kitIndex >= 0 && state.song.kitIndex < kMaxKits &&
                      placeOfKit[state.song.kitIndex] >= 0;
  state.song.kitIndex = placed ? placeOfKit[state.song.kitIndex] : 0;
  state.undo.RenumberKits(placeOfKit);
  for (TVoice& voice : state.render.voices) {
    if (voice.sampleIndex != kMetronomeSample) voice = TVoice{false, -1, 0.0, 0.0, 0.0};
  }
}

std::vector<std::string> KitNames(const std::vector<std::string>& soundsFolders) {
  std::vector<std::string> names;
  for (const auto& [folder, name] : KitFiles(soundsFolders)) {
    if (names.size() == kMaxKits) break;
    std::istringstream kit(ReadRegularFile(folder + name).value_or(""));
    names.push_back(NextLine(kit));
  }
  return names;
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

namespace {

void LoadKitsInto(KitBank& bank, const std::vector<std::string>& soundsFolders, int32_t sampleRate,
                  EngineHost& host) {
  bank.kitCount = 0;
  bank.chokeGroups = {};
  int entry = 0;
  for (const auto& [folder, name] : KitFiles(soundsFolders)) {
    if (bank.kitCount == kMaxKits) break;
    const std::string path = folder + name;
    const std::optional<std::string> text = ReadRegularFile(path);
    const bool opened = text.has_value();
    std::istringstream kit(text.value_or(""));
    if (!opened) host.ShowWarning(OpenFailureText(path));
    // A kit that cannot be read still takes its number, so later kits keep theirs.
    std::string& kitName = bank.kitNames[static_cast<size_t>(bank.kitCount)];
    kitName = NextLine(kit);
    bank.kitFiles[static_cast<size_t>(bank.kitCount)] = path;
    ++bank.kitCount;
    host.LogLine("Importing kit: " + path + " " + Quoted(kitName));
    std::vector<int> emptyPads;
    for (int pad = 0; pad < kPadCount; ++pad) {
      ++entry;
      if (!opened) continue;
      const std::string line = NextLine(kit);
      if (line.empty()) {
        // A pad the kit leaves empty on purpose (as an import does): silent, no message box.
        Unload(bank.sampleBank[static_cast<size_t>(entry)]);
        emptyPads.push_back(pad + 1);
        continue;
      }
      PadHost padHost(host, KitTitle(kitName, name) + ", pad " + std::to_string(pad + 1));
      LoadSampleInto(bank.sampleBank[static_cast<size_t>(entry)], sampleRate, padHost,
                     ResolveKitPath(folder, line));
    }
    if (!emptyPads.empty()) {
      host.LogLine(KitTitle(kitName, name) + " leaves pad" + (emptyPads.size() > 1 ? "s " : " ") +
                   PadList(emptyPads) + " empty");
    }
    ReadChokeGroups(kit, bank.chokeGroups[static_cast<size_t>(bank.kitCount - 1)]);
  }
  host.LogLine("Total number of Drumkits: " + std::to_string(bank.kitCount));
}

}  // namespace

void LoadKits(EngineState& state, EngineHost& host) {
  LoadKitsInto(*state.kits, state.soundsFolders, state.sampleRate, host);
}

std::unique_ptr<KitBank> LoadKitBank(const std::vector<std::string>& soundsFolders,
                                     int32_t sampleRate, EngineHost& host) {
  auto bank = std::make_unique<KitBank>();
  LoadKitsInto(*bank, soundsFolders, sampleRate, host);
  return bank;
}

}  // namespace tamboro
