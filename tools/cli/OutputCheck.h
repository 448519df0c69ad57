#pragma once
// A command never destroys what it reads: an output that names one of its inputs (the same
// file, also through a link or another path to it) is refused before anything is written.

#include <string>
#include <vector>

namespace tamboro::cli {

// The files that loading the kits of `soundsFolders` may read: each kit file, every file a
// line of it names, and the metronome.
std::vector<std::string> KitInputs(const std::vector<std::string>& soundsFolders);

// False, with the message on stderr, when `output` exists and is one of `inputs`, told by
// its device and inode.
bool OutputSparesInputs(const std::string& output, const std::vector<std::string>& inputs);

}  // namespace tamboro::cli
