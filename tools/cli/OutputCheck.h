#pragma once
// A command never destroys what it reads: an output that names one of its inputs (the same
// file, also through a link or another path to it) is refused before anything is written.

#include <string>
#include <vector>

namespace tamboro::cli {

// What a command reads: its files, and folders whose every file it may read (the kits).
struct CommandInputs {
  std::vector<std::string> files;
  std::vector<std::string> folders;
};

// False, with the message on stderr, when `output` exists and is one of the inputs, told by
// its device and inode.
bool OutputSparesInputs(const std::string& output, const CommandInputs& inputs);

}  // namespace tamboro::cli
