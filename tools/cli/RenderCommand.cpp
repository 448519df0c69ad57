// tamboro-cli render: the engine started as the window starts it, the beat loaded as
// "Load beat" loads it, then "Export WAV" with no voice sounding.

#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <memory>

#include "Arguments.h"
#include "CommandBeat.h"
#include "Commands.h"
#include "HeadlessHost.h"
#include "audio/WavExport.h"
#include "engine/Startup.h"

namespace tamboro::cli {

namespace {

namespace fs = std::filesystem;

// The engine finds its kits in appDir + "sounds/". A folder of another name is reached
// through a link named "sounds" in a temporary folder, removed at the end.
class SoundsFolder {
 public:
  // The appDir under which `folder` is the sounds folder; empty when it is no folder.
  std::string AppDirFor(const std::string& folder) {
    std::error_code error;
    const fs::path resolved = fs::canonical(folder, error);
    if (error || !fs::is_directory(resolved)) return "";
    if (resolved.filename() == "sounds") return resolved.parent_path().string() + "/";
    std::string pattern = (fs::temp_directory_path() / "tamboro-cli-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return "";
    link_ = pattern;
    fs::create_directory_symlink(resolved, link_ / "sounds", error);
    return error ? "" : link_.string() + "/";
  }

  ~SoundsFolder() {
    std::error_code error;
    if (!link_.empty()) fs::remove_all(link_, error);
  }

 private:
  fs::path link_;
};

}  // namespace

int RunRender(const std::vector<std::string>& args) {
  const auto parsed = ParseBeatArguments(args, {"-o", "--sounds"});
  if (!parsed) return UsageError();
  auto state = std::make_unique<EngineState>();
  PrepareEngine(*state, ExecutableFolder());
  SoundsFolder sounds;
  if (!parsed->sounds.empty()) {
    state->appDir = sounds.AppDirFor(parsed->sounds);
    if (state->appDir.empty()) {
      std::cerr << "Error: no sounds folder at " << parsed->sounds << '\n';
      return 1;
    }
  }
  HeadlessHost host(*state, true);
  LoadSounds(*state, host);
  if (!LoadCommandBeat(*state, host, parsed->beat)) return 1;
  // The window's voices of the moment would ring into the export; here none do.
  ClearVoices(*state);
  host.AnswerSaveDialog(parsed->output);
  ExportWAV1Click(*state, host);
  return 0;
}

}  // namespace tamboro::cli
