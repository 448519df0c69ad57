// tamboro-cli midi: the beat loaded as "Load beat" loads it, then "Export MID".

#include <memory>

#include "Arguments.h"
#include "CommandBeat.h"
#include "Commands.h"
#include "HeadlessHost.h"
#include "commands/MidiCommands.h"
#include "commands/Startup.h"

namespace tamboro::cli {

int RunMidi(const std::vector<std::string>& args) {
  const auto parsed = ParseBeatArguments(args, {"-o"});
  if (!parsed) return UsageError();
  auto state = std::make_unique<EngineState>();
  PrepareEngine(*state, ExecutableFolder());
  // The file holds no sound, so the kits are not loaded.
  HeadlessHost host(*state, false);
  if (!LoadCommandBeat(*state, host, parsed->beat)) return 1;
  host.AnswerSaveDialog(parsed->output);
  ExportMID1Click(*state, host);
  return 0;
}

}  // namespace tamboro::cli
