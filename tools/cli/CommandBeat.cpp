#include "CommandBeat.h"

#include <filesystem>
#include <iostream>

#include "commands/BeatCommands.h"
#include "formats/BeatFile.h"

namespace tamboro::cli {

bool LoadCommandBeat(EngineState& state, HeadlessHost& host, const std::string& path) {
  // The window passes over a missing file in silence; a command without its beat has failed.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    std::cerr << kOpenFailedMessage << '\n';
    return false;
  }
  host.AnswerOpenDialog(path);
  Loadbeat1Click(state, host);
  for (const std::string& message : host.messages()) std::cerr << message << '\n';
  return host.messages().empty();
}

}  // namespace tamboro::cli
