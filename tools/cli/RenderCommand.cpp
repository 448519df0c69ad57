// tamboro-cli render: the engine started as the window starts it, the beat loaded as
// "Load beat" loads it, then "Export WAV" (or, with --stems, "Export WAV stems").

#include <filesystem>
#include <iostream>
#include <memory>

#include "Arguments.h"
#include "CommandBeat.h"
#include "Commands.h"
#include "HeadlessHost.h"
#include "OutputCheck.h"
#include "commands/Startup.h"
#include "commands/WavExport.h"
#include "commands/WavStems.h"

namespace tamboro::cli {

namespace {

// The folder named by --sounds, ending in '/'; empty when it is no folder.
std::string SoundsFolder(const std::string& folder) {
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(folder, error);
  if (error || !std::filesystem::is_directory(resolved, error)) return "";
  return resolved.string() + "/";
}

}  // namespace

int RunRender(const std::vector<std::string>& args) {
  const auto parsed = ParseBeatArguments(args, {"-o", "--sounds", "--stems"});
  if (!parsed) return UsageError();
  const auto stems = parsed->options.find("--stems");
  const bool toStems = stems != parsed->options.end();
  if (toStems == !parsed->output.empty()) return UsageError();
  auto state = std::make_unique<EngineState>();
  PrepareEngine(*state, ExecutableFolder());
  if (!parsed->sounds.empty()) {
    const std::string folder = SoundsFolder(parsed->sounds);
    if (folder.empty()) {
      std::cerr << "Error: no sounds folder at " << parsed->sounds << '\n';
      return 1;
    }
    state->soundsFolders = {folder};
  }
  HeadlessHost host(*state, true);
  LoadSounds(*state, host);
  if (!LoadCommandBeat(*state, host, parsed->beat)) return 1;
  // The kits' files are inputs too.
  std::vector<std::string> inputs = KitInputs(state->soundsFolders);
  inputs.push_back(parsed->beat);
  std::vector<std::string> outputs;
  if (toStems)
    for (const int pad : PadsWithHits(*state))
      outputs.push_back((std::filesystem::path(stems->second) / StemFileName(pad)).string());
  else
    outputs.push_back(parsed->output);
  for (const std::string& output : outputs)
    if (!OutputSparesInputs(output, inputs)) return 1;
  if (toStems) {
    // The folder is made when missing, as a file of -o would be.
    std::error_code error;
    std::filesystem::create_directories(stems->second, error);
    if (error) {
      std::cerr << "Error: the folder \"" << stems->second
                << "\" could not be made: " << error.message() << ".\n";
      return 1;
    }
    host.AnswerFolderDialog(stems->second);
    ExportWAVstems1Click(*state, host);
  } else {
    host.AnswerSaveDialog(parsed->output);
    ExportWAV1Click(*state, host);
  }
  return 0;
}

}  // namespace tamboro::cli
