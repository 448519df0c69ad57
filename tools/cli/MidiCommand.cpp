// tamboro-cli midi: the beat loaded as "Load beat" loads it, then the file "Export MID" writes.

#include <memory>

#include "Arguments.h"
#include "CommandBeat.h"
#include "Commands.h"
#include "HeadlessHost.h"
#include "OutputCheck.h"
#include "commands/Startup.h"
#include "formats/MidiExport.h"

namespace tamboro::cli {

int RunMidi(const std::vector<std::string>& args) {
  const auto parsed = ParseBeatArguments(args, {"-o"});
  if (!parsed) return UsageError();
  auto state = std::make_unique<EngineState>();
  PrepareEngine(*state, ExecutableFolder());
  // The file holds no sound, so the kits are not loaded.
  HeadlessHost host(*state, false);
  if (!LoadCommandBeat(*state, host, parsed->beat)) return 1;
  if (!OutputSparesInputs(parsed->output, {parsed->beat})) return 1;
  // "Export MID" without its dialogs: nobody is asked here, so a read-only file is refused,
  // as by every other output of the command line.
  ExportMidi(*state, parsed->output);
  return 0;
}

}  // namespace tamboro::cli
