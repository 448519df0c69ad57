#include "commands/KitImport.h"

#include <stdlib.h>

#include <QString>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "commands/DrumkitArchive.h"
#include "commands/DrumkitSample.h"
#include "commands/HydrogenKit.h"
#include "formats/SampleLength.h"
#include "formats/SndFileReader.h"
#include "platform/AtomicFileWriter.h"
#include "platform/LittleEndian.h"
#include "platform/RegularFile.h"
#include "platform/TamboroError.h"

namespace tamboro {

namespace {

namespace fs = std::filesystem;

constexpr char kKitXml[] = "drumkit.xml";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A text from the XML as one line of the kit file: line breaks and other control characters
// become blanks.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return text;
}

// The import's work folder beside the target, removed with everything left in it at the end.
class WorkFolder {
 public:
  explicit WorkFolder(const fs::path& beside) {
    std::string pattern = (beside / ".tamboro-import-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw TamboroError("Cannot write into " + Quoted(beside.string()) + ": " +
                         std::strerror(errno));
    }
    path_ = pattern;
  }
  ~WorkFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The drumkit.xml of an unpacked archive: at its top or in one folder below.
fs::path FindKitXml(const fs::path& folder) {
  if (fs::is_regular_file(folder / kKitXml)) return folder / kKitXml;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_directory() && fs::is_regular_file(entry.path() / kKitXml))
      return entry.path() / kKitXml;
  }
  throw TamboroError("The archive holds no drumkit.xml");
}

fs::path KitXmlOf(const std::string& source, const fs::path& unpackInto) {
  std::error_code error;
  if (fs::is_directory(source, error)) {
    if (!fs::is_regular_file(fs::path(source) / kKitXml, error))
      throw TamboroError(Quoted(source) + " holds no drumkit.xml");
    return fs::path(source) / kKitXml;
  }
  if (!fs::exists(source, error)) throw TamboroError(Quoted(source) + " does not exist");
  if (fs::path(source).extension() == ".xml") return source;
  fs::create_directory(unpackInto);
  ExtractDrumkitArchive(source, unpackInto.string());
  return FindKitXml(unpackInto);
}

// The instrument that `wanted` names: by name (in any case), else by place (1-based).
int FindInstrument(const std::vector<HydrogenInstrument>& instruments, const std::string& wanted) {
  const QString name = QString::fromStdString(wanted);
  for (size_t i = 0; i < instruments.size(); ++i) {
    if (QString::fromStdString(instruments[i].name).compare(name, Qt::CaseInsensitive) == 0)
      return static_cast<int>(i);
  }
  bool ok = false;
  const int place = name.toInt(&ok);
  if (ok && place >= 1 && place <= static_cast<int>(instruments.size())) return place - 1;
  throw TamboroError("The drumkit has no instrument " + Quoted(wanted));
}

void WriteFile(const fs::path& path, const void* data, size_t size) {
  AtomicFileWriter out(path.string());
  out.Write(data, size);
  out.Commit();
}

// The sample scaled by `factor`, as a 32-bit float WAV file.
void WriteScaled(const fs::path& from, const fs::path& to, double factor) {
  int32_t rate = 0;
  int32_t channels = 0;
  int32_t count = 0;
  const std::unique_ptr<float[]> values = LoadSampleAsFloat(from.string(), rate, channels, count);
  for (int32_t i = 0; i < count; ++i) values[i] = static_cast<float>(values[i] * factor);
  // A sample holds at most kSampleValueLimit values, so its bytes fit the 32-bit RIFF sizes.
  static_assert(kSampleValueLimit * 4 + 36 <= UINT32_MAX);
  const size_t dataBytes = static_cast<size_t>(count) * 4;
  std::vector<uint8_t> file;
  file.insert(file.end(), {'R', 'I', 'F', 'F'});
  AppendLe32(file, static_cast<uint32_t>(36 + dataBytes));
  file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  AppendLe32(file, 16);
  AppendLe16(file, 3);  // IEEE float
  AppendLe16(file, static_cast<uint16_t>(channels));
  AppendLe32(file, static_cast<uint32_t>(rate));
  AppendLe32(file, static_cast<uint32_t>(rate) * 4 * static_cast<uint32_t>(channels));
  AppendLe16(file, static_cast<uint16_t>(4 * channels));
  AppendLe16(file, 32);
  file.insert(file.end(), {'d', 'a', 't', 'a'});
  AppendLe32(file, static_cast<uint32_t>(dataBytes));
  const auto* bytes = reinterpret_cast<const uint8_t*>(values.get());
  file.insert(file.end(), bytes, bytes + dataBytes);
  WriteFile(to, file.data(), file.size());
}

void CopySample(const fs::path& from, const fs::path& to) {
  const std::optional<std::string> bytes = ReadRegularFile(from.string());
  if (!bytes) throw TamboroError("Cannot read the sample " + Quoted(from.string()));
  WriteFile(to, bytes->data(), bytes->size());
}

// "choke" lines: the pads whose instruments share a mute group.
std::vector<std::string> ChokeLines(const std::vector<HydrogenInstrument>& instruments,
                                    const std::array<int, kKitPads>& pads) {
  std::map<int, std::string> groups;
  std::map<int, int> sizes;
  for (int pad = 0; pad < kKitPads; ++pad) {
    if (pads[pad] < 0) continue;
    const int group = instruments[pads[pad]].muteGroup;
    if (group < 0) continue;
    groups[group] += " " + std::to_string(pad + 1);
    ++sizes[group];
  }
  std::vector<std::string> lines;
  for (const auto& [group, members] : groups) {
    if (sizes[group] > 1) lines.push_back("choke" + members);
  }
  return lines;
}

// Puts `from` at `to`; an old entry there is moved into `attic` first, and kept there (to be
// removed with it) only once the new one is in place.
void PutInPlace(const fs::path& from, const fs::path& to, const fs::path& attic) {
  std::error_code error;
  if (fs::exists(fs::symlink_status(to, error))) fs::rename(to, attic / to.filename());
  fs::rename(from, to);
}

}  // namespace

std::string SafeFileName(const std::string& text) {
  std::string safe;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    const bool fine = std::isalnum(u) || u >= 0x80 || c == ' ' || c == '-' || c == '_' ||
                      c == '.' || c == '(' || c == ')' || c == '+' || c == ',';
    safe += fine ? c : '_';
  }
  // Nothing hidden, nothing that reads as "." or "..".
  while (!safe.empty() && (safe.front() == '.' || safe.front() == ' ')) safe.front() = '_';
  if (safe.size() > 100) safe.resize(100);
  return safe.empty() ? "_" : safe;
}

namespace {

KitImportResult ImportInto(const fs::path& target, const KitImportRequest& request) {
  WorkFolder work(target);

  const fs::path xmlPath = KitXmlOf(request.source, work.path() / "source");
  const std::optional<std::string> xml = ReadRegularFile(xmlPath.string());
  if (!xml) throw TamboroError("Cannot read " + Quoted(xmlPath.string()));
  const HydrogenKit kit = ParseHydrogenKit(*xml);
  const fs::path kitFolder = xmlPath.parent_path();

  KitImportResult result;
  result.kitName = OneLine(request.name.empty() ? kit.name : request.name);
  const std::string fileName = SafeFileName(result.kitName);
  const fs::path kitFile = target / (fileName + ".kit");
  const fs::path sampleFolder = target / fileName;
  std::error_code error;
  if (!request.force && (fs::exists(fs::symlink_status(kitFile, error)) ||
                         fs::exists(fs::symlink_status(sampleFolder, error)))) {
    throw TamboroError(Quoted(target.string()) + " already holds a kit named " + Quoted(fileName) +
                       " (--force replaces it)");
  }

  // Each pad's instrument, whose sample is checked before anything is written. An instrument
  // whose sample cannot play costs its pad: the pad takes the next that fits, and says why.
  std::vector<bool> usable(kit.instruments.size());
  for (size_t i = 0; i < usable.size(); ++i)
    usable[i] = FullVelocityLayer(kit.instruments[i]) != nullptr;
  std::vector<std::optional<DrumkitSample>> checked(kit.instruments.size());
  std::array<std::string, kKitPads> lost;
  // False (and the reason told to the pad) when the instrument's sample cannot be used.
  const auto plays = [&](int pad, int index) {
    std::optional<DrumkitSample>& sample = checked[static_cast<size_t>(index)];
    if (!sample)
      sample = CheckDrumkitSample(kitFolder, FullVelocityLayer(kit.instruments[index])->fileName);
    if (sample->problem.empty()) return true;
    lost[pad] += "; " + Quoted(kit.instruments[index].name) + " is left out: " + sample->problem;
    return false;
  };
  std::array<int, kKitPads> pads;
  for (bool settled = false; !settled;) {
    pads = MapPads(kit.instruments, usable);
    settled = true;
    for (int pad = 0; pad < kKitPads; ++pad) {
      if (request.overrides[pad] || pads[pad] < 0 || plays(pad, pads[pad])) continue;
      usable[static_cast<size_t>(pads[pad])] = false;
      settled = false;
    }
  }
  for (int pad = 0; pad < kKitPads; ++pad) {
    if (!request.overrides[pad]) continue;
    pads[pad] = request.overrides[pad]->empty()
                    ? -1
                    : FindInstrument(kit.instruments, *request.overrides[pad]);
    if (pads[pad] >= 0 && FullVelocityLayer(kit.instruments[pads[pad]]) != nullptr &&
        !plays(pad, pads[pad]))
      pads[pad] = -1;
  }
  std::array<const HydrogenLayer*, kKitPads> layers{};
  std::array<fs::path, kKitPads> files;
  for (int pad = 0; pad < kKitPads; ++pad) {
    if (pads[pad] < 0) continue;
    layers[pad] = FullVelocityLayer(kit.instruments[pads[pad]]);
    if (layers[pad] != nullptr) files[pad] = checked[static_cast<size_t>(pads[pad])]->file;
  }

  // The new kit in a folder of its own, so no name from the XML meets the work folder's others.
  const fs::path newKit = work.path() / "kit";
  const fs::path newFolder = newKit / fileName;
  fs::create_directories(newFolder);
  std::string text = result.kitName + "\n";
  for (int pad = 0; pad < kKitPads; ++pad) {
    std::string line;
    std::string shown = "(empty)";
    if (layers[pad] != nullptr) {
      const HydrogenInstrument& instrument = kit.instruments[pads[pad]];
      const fs::path& from = files[pad];
      const double factor = instrument.volume * instrument.gain * layers[pad]->gain;
      const std::string stem = std::to_string(pad + 1) + " " + SafeFileName(instrument.name);
      const std::string name = stem + (factor != 1.0 ? ".wav" : from.extension().string());
      if (factor != 1.0) {
        WriteScaled(from, newFolder / name, factor);
      } else {
        CopySample(from, newFolder / name);
      }
      line = fileName + "/" + name;
      shown = instrument.name + " (" + layers[pad]->fileName + ")";
    } else {
      result.emptyPads.push_back(pad + 1);
    }
    text += line + "\n";
    result.mapping.push_back("pad " + std::to_string(pad + 1) + " " + PadRole(pad) + ": " + shown +
                             lost[pad]);
  }
  result.logLine = OneLine("Hydrogen drumkit " + Quoted(kit.name) + " by " +
                           (kit.author.empty() ? "an unnamed author" : kit.author) +
                           ", licence: " + (kit.license.empty() ? "not given" : kit.license));
  text += "# Imported from the " + result.logLine + "\n";
  for (const std::string& line : ChokeLines(kit.instruments, pads)) text += line + "\n";
  WriteFile(newKit / (fileName + ".kit"), text.data(), text.size());

  // The samples first, so a kit file never names samples that are not there.
  const fs::path attic = work.path() / "replaced";
  fs::create_directory(attic);
  PutInPlace(newFolder, sampleFolder, attic);
  PutInPlace(newKit / (fileName + ".kit"), kitFile, attic);
  result.kitFile = kitFile.string();
  return result;
}

}  // namespace

KitImportResult ImportKit(const KitImportRequest& request) {
  const fs::path target(request.targetFolder);
  // A refused import leaves no trace, not even the folders made for it: the outermost one
  // that did not exist is removed again.
  std::error_code error;
  fs::path made;
  for (fs::path folder = fs::absolute(target).lexically_normal();
       !folder.empty() && !fs::exists(folder, error); folder = folder.parent_path()) {
    made = folder;
    if (folder == folder.parent_path()) break;
  }
  fs::create_directories(target);
  try {
    return ImportInto(target, request);
  } catch (...) {
    if (!made.empty()) fs::remove_all(made, error);
    throw;
  }
}

}  // namespace tamboro
