/*
 * Guards a command's inputs against being overwritten by its output. KitInputs collects the files
 * that a render's kits refer to, and OutputSparesInputs compares the output with such a list by
 * file identity, not by spelling. The check has to run before the output is opened for writing.
 */
#include "OutputCheck.h"

#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

#include "commands/KitPath.h"
#include "platform/RegularFile.h"

namespace tamboro::cli {

namespace {

// Inode numbers are unique only within one device, so both are compared.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity&) const = default;
};

// The file a name leads to, links followed; nothing when there is none.
std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

}  // namespace

std::vector<std::string> KitInputs(const std::vector<std::string>& soundsFolders) {
  std::vector<std::string> inputs;
  for (const std::string& folder : soundsFolders) {
    inputs.push_back(folder + "metro.nome");
    std::error_code error;
    // A folder that cannot be opened ends the loop at once and adds just its metronome path.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      if (it->path().extension() != ".kit") continue;
      inputs.push_back(it->path().string());
      // Every line, not only the samples': a line that names no file names no output either.
      std::istringstream kit(ReadRegularFile(it->path().string()).value_or(""));
      for (std::string line; std::getline(kit, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
          line.pop_back();
        if (!line.empty()) inputs.push_back(ResolveKitPath(folder, line));
      }
    }
  }
  return inputs;
}

bool OutputSparesInputs(const std::string& output, const std::vector<std::string>& inputs) {
  const std::optional<FileIdentity> written = IdentityOf(output);
  // An output that does not exist yet cannot be an input. This return also keeps a missing input,
  // whose identity is empty too, from comparing equal below.
  if (!written) return true;
  for (const std::string& input : inputs) {
    if (IdentityOf(input) != written) continue;
    std::cerr << "Error: the output \"" << output << "\" is the input \"" << input
              << "\"; nothing was written.\n";
    return false;
  }
  return true;
}

}  // namespace tamboro::cli
