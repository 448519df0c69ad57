/*
 * Checks a command's beat path, then runs the window's load handler with the headless host
 * answering its file dialog.
 */
#include "CommandBeat.h"

#include <filesystem>
#include <iostream>

#include "commands/BeatCommands.h"

namespace tamboro::cli {

bool BeatFileGiven(const std::string& path) {
  // The window passes over a missing file in silence; a command without its beat has failed.
  namespace fs = std::filesystem;
  std::error_code error;
  // Follows links, so a dangling link counts as missing; symlink_status below tells the two apart
  // for the message.
  const fs::file_status status = fs::status(path, error);
  if (fs::is_directory(status)) {
    std::cerr << "Error: \"" << path << "\" is a folder, not a beat file.\n";
    return false;
  }
  if (!fs::exists(status)) {
    const bool link = fs::is_symlink(fs::symlink_status(path, error));
    std::cerr << "Error: \"" << path << "\" "
              << (link ? "is a link to a file that does not exist." : "does not exist.") << '\n';
    return false;
  }
  return true;
}

bool LoadCommandBeat(EngineState& state, HeadlessHost& host, const std::string& path) {
  if (!BeatFileGiven(path)) return false;
  // The answer must be set before the click handler asks for it.
  host.AnswerOpenDialog(path);
  Loadbeat1Click(state, host);
  for (const std::string& message : host.messages()) std::cerr << message << '\n';
  // Messages are the only sign of failure read here, including those the host kept before this
  // load.
  return host.messages().empty();
}

}  // namespace tamboro::cli
