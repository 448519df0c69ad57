/*
 * Lets a new kit, a kit file and a sample folder sharing one name, into a target folder that may
 * already hold one. CheckKitTarget only looks and throws, so it has to run before the import
 * writes anything. PutKitInPlace repeats none of those checks and does the renames, undoing them
 * if one fails. A rename cannot cross file systems, so the new folder, the new kit file and the
 * attic must lie on the target's.
 */
#include "commands/KitTarget.h"

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <sstream>

#include "commands/KitMapping.h"
#include "commands/Kits.h"
#include "platform/Quoted.h"
#include "platform/RegularFile.h"

namespace tamboro {

namespace {

namespace fs = std::filesystem;

constexpr char kOnlyKits[] = "; --force replaces a kit file and its sample folder, nothing else";

// Folds only A to Z, whatever the locale: "Rock" equals "rOCK", while bytes beyond ASCII must
// match exactly.
bool SameAsciiText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// True when a pad line of the kit file `kit` names a sample in the folder `folder` beside it,
// as the kit reader finds it: '\' read as '/', the folder's name in any (ASCII) case.
bool NamesSamplesIn(const fs::path& kit, const std::string& folder) {
  const std::optional<std::string> text = ReadRegularFile(kit.string());
  if (!text) return false;
  std::istringstream lines(*text);
  std::string line;
  std::getline(lines, line);  // the kit's name
  for (int pad = 0; pad < kKitPads && std::getline(lines, line); ++pad) {
    for (char& c : line) c = c == '\\' ? '/' : c;
    // Normalising makes the first component the folder itself: ".\Rock\kick.wav" becomes
    // "Rock/kick.wav", which yields "Rock". An empty pad line gives an empty path, whose begin()
    // must not be read.
    const fs::path path = fs::path(line).lexically_normal();
    if (!path.empty() && SameAsciiText(path.begin()->string(), folder)) return true;
  }
  return false;
}

// A rename changes the folder's entries, so it is the folder that needs the fsync. Failure is
// ignored, as the kit is already in place by then.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void CheckKitTarget(const fs::path& target, const std::string& fileName, bool replace) {
  const fs::path kitFile = target / (fileName + ".kit");
  const fs::path sampleFolder = target / fileName;
  std::error_code error;
  // Looks at links themselves, so even a dangling link counts as holding the name.
  const fs::file_status kit = fs::symlink_status(kitFile, error);
  const fs::file_status folder = fs::symlink_status(sampleFolder, error);
  if (!fs::exists(kit) && !fs::exists(folder)) return;
  if (!replace) {
    throw KitExistsError(Quoted(target) + " already holds a kit named " + Quoted(fileName));
  }
  // Here the link is followed: a NAME.kit that links to a regular file passes as a kit file.
  if (fs::exists(kit) && !fs::is_regular_file(fs::status(kitFile, error))) {
    const bool isFolder = fs::is_directory(fs::status(kitFile, error));
    throw TamboroError(Quoted(kitFile) +
                       (isFolder ? " is a folder, not a kit file" : " is not a kit file") +
                       kOnlyKits);
  }
  if (!fs::exists(folder)) return;
  // This status was taken without following links, so a link to a folder is refused too.
  if (!fs::is_directory(folder)) {
    throw TamboroError(Quoted(sampleFolder) + " is not a kit's sample folder" + kOnlyKits);
  }
  if (!fs::exists(kit)) {
    throw TamboroError(Quoted(sampleFolder) + " is the sample folder of no kit file " +
                       Quoted(kitFile.filename()) + kOnlyKits);
  }
  for (const std::string& other : KitFileNames(target.string())) {
    if (other != kitFile.filename() && NamesSamplesIn(target / other, fileName)) {
      throw TamboroError(Quoted(sampleFolder) + " holds samples of the kit " +
                         Quoted(target / other) + " too, which replacing it would break; " +
                         "import under another --name");
    }
  }
}

void PutKitInPlace(const fs::path& newFolder, const fs::path& newKitFile, const fs::path& target,
                   const std::string& fileName, const fs::path& attic) {
  const fs::path sampleFolder = target / fileName;
  const fs::path oldFolder = attic / fileName;
  bool oldMoved = false;
  bool newMoved = false;
  std::error_code error;
  if (fs::exists(fs::symlink_status(sampleFolder, error))) {
    fs::rename(sampleFolder, oldFolder, error);
    oldMoved = !error;
  } else {
    error.clear();  // not there: nothing to move aside
  }
  if (!error) {
    fs::rename(newFolder, sampleFolder, error);
    newMoved = !error;
  }
  // Renaming over an existing kit file replaces it in one step, so only the folder needs the
  // attic.
  if (!error) fs::rename(newKitFile, target / (fileName + ".kit"), error);
  if (error) {
    std::error_code ignored;
    // Undone in reverse: the new folder must give up the name before the old one can return to it.
    // A separate error code keeps the first failure for the message.
    if (newMoved) fs::rename(sampleFolder, newFolder, ignored);
    if (oldMoved) fs::rename(oldFolder, sampleFolder, ignored);
    throw TamboroError("Cannot put the kit " + Quoted(fileName) + " into " + Quoted(target) + ": " +
                       error.message());
  }
  SyncFolder(target);
}

}  // namespace tamboro
