#include "OutputCheck.h"

#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <optional>

namespace tamboro::cli {

namespace {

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

// A file under `folder` (links followed) that is the file `output` names.
std::optional<std::string> FileInFolder(const std::string& folder, const FileIdentity& output) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::follow_directory_symlink |
                                                       fs::directory_options::skip_permission_denied,
                                           error),
       end;
       !error && it != end; it.increment(error)) {
    if (it.depth() > 8) it.disable_recursion_pending();
    std::error_code kind;
    if (it->is_regular_file(kind) && IdentityOf(it->path().string()) == output)
      return it->path().string();
  }
  return std::nullopt;
}

}  // namespace

bool OutputSparesInputs(const std::string& output, const CommandInputs& inputs) {
  const std::optional<FileIdentity> written = IdentityOf(output);
  if (!written) return true;
  std::optional<std::string> input;
  for (const std::string& file : inputs.files)
    if (IdentityOf(file) == written) input = file;
  for (const std::string& folder : inputs.folders)
    if (!input) input = FileInFolder(folder, *written);
  if (!input) return true;
  std::cerr << "Error: the output \"" << output << "\" is the input \"" << *input
            << "\"; nothing was written.\n";
  return false;
}

}  // namespace tamboro::cli
