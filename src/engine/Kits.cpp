#include "engine/Kits.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "audio/PCMWaveReader.h"
#include "engine/Rounding.h"
#include "files/FileAssociation.h"
#include "platform/TamboroError.h"

namespace tamboro {

namespace {

constexpr char kKitExtension[] = ".kit";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A regular file opened for reading; nullptr for a missing file or a folder (the path a
// kit's empty line names).
std::FILE* OpenForReading(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return nullptr;
  struct stat info {};
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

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
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

// The kit files of the folder by file name in byte order, so a kit's number is the same on
// every machine.
std::vector<std::string> KitFileNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, kKitExtension) == 0 &&
        !it->is_directory(error)) {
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

// One line of a text file; a line ends at LF or CR LF; past the end a line reads as empty.
std::string NextLine(std::istream& in) {
  std::string line;
  if (!std::getline(in, line)) return "";
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int16_t ToInt16(float value) {
  // Float data may lie beyond -1..1 or be no number at all: clip instead of wrapping.
  if (std::isnan(value)) return 0;
  return static_cast<int16_t>(NearestProduct(std::clamp(value, -1.0f, 1.0f), 32767.0));
}

}  // namespace

bool CheckWavFile(EngineHost& host, const std::string& path) {
  ClearReadOnly(path);
  std::FILE* file = OpenForReading(path);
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
  if (ReadWord(file) != 1) {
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
    if (!CheckWavFile(host, path)) return;
    int32_t rate = 0;
    int32_t channels = 0;
    int32_t count = 0;
    const std::unique_ptr<float[]> floats = LoadWaveAsFloat(path, rate, channels, count);
    auto data = std::make_unique<int16_t[]>(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
      data[static_cast<size_t>(i)] = ToInt16(floats[static_cast<size_t>(i)]);
    sample.data = std::move(data);
    sample.length = count;
    sample.stereo = channels > 1;
    sample.fileRate = rate;
    sample.ratio = static_cast<float>(static_cast<double>(rate) / state.sampleRate);
    sample.loaded = true;
  } catch (const std::exception& e) {
    // A damaged file costs its pad, not the start-up.
    host.ShowWarning(Quoted(path) + ": " + e.what());
  }
}

void LoadKits(EngineState& state, EngineHost& host) {
  state.kitCount = 0;
  int entry = 0;
  for (const auto& [folder, name] : KitFiles(state.soundsFolders)) {
    if (state.kitCount == kMaxKits) break;
    const std::string path = folder + name;
    std::ifstream kit(path, std::ios::binary);
    const bool opened = kit.is_open();
    if (!opened) host.ShowWarning("An error occurred while opening " + Quoted(path));
    // A kit that cannot be read still takes its number, so later kits keep theirs.
    std::string& kitName = state.kitNames[static_cast<size_t>(state.kitCount)];
    kitName = NextLine(kit);
    ++state.kitCount;
    host.LogLine("Importing kit: " + path + " " + Quoted(kitName));
    for (int pad = 0; pad < kPadCount; ++pad) {
      ++entry;
      if (opened) LoadSample(state, host, folder + NextLine(kit), entry);
    }
  }
  host.LogLine("Total number of Drumkits: " + std::to_string(state.kitCount));
}

}  // namespace tamboro
