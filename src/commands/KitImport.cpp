#include "commands/KitImport.h"

#include <sys/stat.h>

#include <QString>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <system_error>

#include "commands/DrumkitArchive.h"
#include "commands/DrumkitSample.h"
#include "commands/HydrogenKit.h"
#include "commands/ImportWorkFolder.h"
#include "commands/KitTarget.h"
#include "formats/SampleLength.h"
#include "formats/SndFileReader.h"
#include "platform/AtomicFileWriter.h"
#include "platform/DeferredTermination.h"
#include "platform/LittleEndian.h"
#include "platform/Quoted.h"
#include "platform/RegularFile.h"
#include "platform/TamboroError.h"

namespace tamboro {

namespace {

namespace fs = std::filesystem;

constexpr char kKitXml[] = "drumkit.xml";

// A text from the XML as one line of the kit file: line breaks and other control characters
// become blanks.
std::string OneLine(std::string text) {
  for (char& c : text) {
    // The cast matters: where char is signed, UTF-8 bytes from 0x80 up would be negative and turn
    // into blanks.
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return text;
}

// The drumkit.xml of an unpacked archive: at its top or in one folder below.
fs::path FindKitXml(const fs::path& folder, const std::string& source) {
  std::error_code error;
  if (fs::is_regular_file(folder / kKitXml, error)) return folder / kKitXml;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_directory(error) && fs::is_regular_file(it->path() / kKitXml, error))
      return it->path() / kKitXml;
  }
  throw TamboroError(Quoted(source) + " holds no drumkit.xml");
}

// What the user gave may be a folder or a regular file (its drumkit.xml, or an archive);
// anything else (a named pipe, a device) is refused before it is opened.
fs::path KitXmlOf(const std::string& source, const fs::path& unpackInto) {
  struct stat info {};
  if (::stat(source.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) throw TamboroError(Quoted(source) + " does not exist");
    throw TamboroError(Quoted(source) + " cannot be read: " + std::strerror(errno));
  }
  if (S_ISDIR(info.st_mode)) {
    const fs::path xml = fs::path(source) / kKitXml;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(xml, error)))
      throw TamboroError(Quoted(source) + " holds no drumkit.xml");
    return xml;
  }
  if (!S_ISREG(info.st_mode)) {
    throw TamboroError(Quoted(source) +
                       " is neither a file nor a folder: a drumkit is a folder, its drumkit.xml "
                       "or a .h2drumkit archive");
  }
  if (fs::path(source).extension() == ".xml") return source;
  std::error_code error;
  fs::create_directory(unpackInto, error);
  if (error) {
    throw TamboroError("Cannot unpack " + Quoted(source) + " into " +
                       Quoted(unpackInto.parent_path().parent_path().string()) + ": " +
                       error.message());
  }
  ExtractDrumkitArchive(source, unpackInto.string());
  return FindKitXml(unpackInto, source);
}

// The drumkit.xml's text; a pipe or a folder under its name is refused without waiting.
std::string ReadKitXml(const fs::path& xml) {
  const std::optional<std::string> text = ReadRegularFile(xml.string());
  if (text) return *text;
  const std::string reason = errno == EINVAL   ? "it is not a regular file"
                             : errno == EISDIR ? "it is a folder"
                                               : std::strerror(errno);
  throw TamboroError("Cannot read " + Quoted(xml.string()) + ": " + reason);
}

// The instrument that `wanted` names: by name (in any case), else by place (1-based).
int FindInstrument(const std::vector<HydrogenInstrument>& instruments, const std::string& wanted) {
  const QString name = QString::fromStdString(wanted);
  // Names come first: an instrument called "3" wins over the third in the list. Among equal names
  // the first is taken.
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

// The bytes go over unchanged, so the sample keeps its format.
void CopySample(const fs::path& from, const fs::path& to) {
  const std::optional<std::string> bytes = ReadRegularFile(from.string());
  if (!bytes) throw TamboroError("Cannot read the sample " + Quoted(from.string()));
  WriteFile(to, bytes->data(), bytes->size());
}

// "choke" lines: the pads whose instruments share a mute group.
std::vector<std::string> ChokeLines(const std::vector<HydrogenInstrument>& instruments,
                                    const std::array<int, kKitPads>& pads) {
  // Both maps are keyed by mute group. With pads 1 and 2 in group 0 and pad 5 alone in group 3,
  // the only line is "choke 1 2", since a group of one has nothing to choke.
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

// The sample's extension for its copy, when it is a plain one (".wav", ".flac"); a name
// could bring anything else into the kit file's line, line breaks included. The readers go by
// the contents, so nothing else depends on it.
std::string PlainExtension(const fs::path& sample) {
  const std::string extension = sample.extension().string();
  if (extension.size() < 2 || extension.size() > 6) return "";
  for (size_t i = 1; i < extension.size(); ++i) {
    if (!std::isalnum(static_cast<unsigned char>(extension[i]))) return "";
  }
  return extension;
}

HydrogenKit ParseKitXml(const std::string& xml, const std::string& source) {
  try {
    return ParseHydrogenKit(xml);
  } catch (const TamboroError& error) {
    throw TamboroError(Quoted(source) + ": " + error.what());
  }
}

}  // namespace

// Works on bytes: those from 0x80 up pass, which keeps UTF-8 letters. "AC/DC" becomes "AC_DC",
// ".." becomes "_.", and an empty text becomes "_". Different texts can give the same result.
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

KitImportResult ImportInto(const ImportWorkFolder& work, const fs::path& target,
                           const KitImportRequest& request) {
  const fs::path xmlPath = KitXmlOf(request.source, work.path() / "source");
  const HydrogenKit kit = ParseKitXml(ReadKitXml(xmlPath), request.source);
  const fs::path kitFolder = xmlPath.parent_path();

  KitImportResult result;
  result.kitName = OneLine(request.name.empty() ? kit.name : request.name);
  const std::string fileName = SafeFileName(result.kitName);
  CheckKitTarget(target, fileName, request.force);
  std::error_code error;

  // Each pad's instrument, whose sample is checked before anything is written. An instrument
  // whose sample cannot play costs its pad: the pad takes the next that fits, and says why.
  std::vector<bool> usable(kit.instruments.size());
  for (size_t i = 0; i < usable.size(); ++i)
    usable[i] = FullVelocityLayer(kit.instruments[i]) != nullptr;
  DrumkitSampleChecker checker;
  std::vector<std::optional<DrumkitSample>> checked(kit.instruments.size());
  std::array<std::string, kKitPads> lost;
  // False (and the reason told to the pad) when the instrument's sample cannot be used.
  const auto plays = [&](int pad, int index) {
    std::optional<DrumkitSample>& sample = checked[static_cast<size_t>(index)];
    if (!sample)
      sample = checker.Check(kitFolder, FullVelocityLayer(kit.instruments[index])->fileName);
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
  fs::create_directories(newFolder, error);
  if (error)
    throw TamboroError("Cannot write into " + Quoted(target.string()) + ": " + error.message());
  std::string text = result.kitName + "\n";
  for (int pad = 0; pad < kKitPads; ++pad) {
    std::string line;
    std::string shown = "(empty)";
    ThrowIfTerminationRequested();
    if (layers[pad] != nullptr) {
      const HydrogenInstrument& instrument = kit.instruments[pads[pad]];
      const fs::path& from = files[pad];
      const double factor = instrument.volume * instrument.gain * layers[pad]->gain;
      const std::string stem = std::to_string(pad + 1) + " " + SafeFileName(instrument.name);
      const std::string name = stem + (factor != 1.0 ? ".wav" : PlainExtension(from));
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
    result.mapping.push_back(
        OneLine("pad " + std::to_string(pad + 1) + " " + PadRole(pad) + ": " + shown + lost[pad]));
  }
  result.logLine = OneLine("Hydrogen drumkit " + Quoted(kit.name) + " by " +
                           (kit.author.empty() ? "an unnamed author" : kit.author) +
                           ", licence: " + (kit.license.empty() ? "not given" : kit.license));
  text += "# Imported from the " + result.logLine + "\n";
  for (const std::string& line : ChokeLines(kit.instruments, pads)) text += line + "\n";
  WriteFile(newKit / (fileName + ".kit"), text.data(), text.size());

  ThrowIfTerminationRequested();
  const fs::path attic = work.path() / "replaced";
  fs::create_directory(attic, error);
  PutKitInPlace(newFolder, newKit / (fileName + ".kit"), target, fileName, attic);
  result.kitFile = (target / (fileName + ".kit")).string();
  return result;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The import with every message in the user's words: a path inside the work folder becomes
// the place the user knows (the archive they gave, the folder the kit goes to), and what the
// libraries throw becomes a sentence naming the drumkit or the file.
KitImportResult ImportThrough(const fs::path& target, const KitImportRequest& request) {
  ImportWorkFolder work(target);
  const auto shown = [&](std::string text) {
    text = ReplaceAll(std::move(text), (work.path() / "source").string(), request.source);
    text = ReplaceAll(std::move(text), (work.path() / "kit").string(), target.string());
    return ReplaceAll(std::move(text), work.path().string(), target.string());
  };
  try {
    return ImportInto(work, target, request);
  } catch (const std::bad_alloc&) {
    throw TamboroError("There is not enough memory to import " + Quoted(request.source));
  } catch (const fs::filesystem_error& error) {
    throw TamboroError(
        shown("Cannot write " + Quoted(error.path1().string()) + ": " + error.code().message()));
  } catch (const std::system_error& error) {
    // The file writer's: the file's path, then the reason.
    std::string file = error.what();
    const std::string reason = ": " + error.code().message();
    if (file.size() > reason.size() && file.ends_with(reason))
      file.resize(file.size() - reason.size());
    throw TamboroError(shown("Cannot write " + Quoted(file) + reason));
  } catch (const TamboroError& error) {
    const std::string text = shown(error.what());
    if (text == error.what()) throw;  // keeps its kind (an existing kit, an interruption)
    throw TamboroError(text);
  }
}

}  // namespace

KitImportResult ImportKit(const KitImportRequest& request) {
  // Outermost: a Ctrl-C or a kill lands once everything the import made is gone again.
  const DeferredTermination deferred;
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
  try {
    fs::create_directories(target, error);
    if (error) {
      throw TamboroError("Cannot make the folder " + Quoted(target.string()) + ": " +
                         error.message());
    }
    return ImportThrough(target, request);
  } catch (...) {
    if (!made.empty()) fs::remove_all(made, error);
    throw;
  }
}

}  // namespace tamboro
