// tamboro-cli import-midi: a Standard MIDI File read into a beat file, as "Import MID" reads it,
// on the groove, kit and bars given; the beat names the kit of that number among the kits the
// window would load, as a beat saved there on it does.

#include <iostream>
#include <memory>

#include "Arguments.h"
#include "Commands.h"
#include "OutputCheck.h"
#include "commands/Kits.h"
#include "commands/Locations.h"
#include "engine/Grooves.h"
#include "formats/MidiImport.h"

namespace tamboro::cli {

int RunImportMidi(const std::vector<std::string>& args) {
  const auto parsed = ParseBeatArguments(args, {"-o", "--groove", "--bars", "--kit", "--quantize"});
  if (!parsed) return UsageError();
  const auto groove = NumberOption(*parsed, "--groove", 0, kGrooveCount - 1, 0);
  const auto kit = NumberOption(*parsed, "--kit", 0, kMaxKits - 1, 0);
  const auto bars = NumberOption(*parsed, "--bars", 1, kMaxBars, 0);
  const auto quantize = NumberOption(*parsed, "--quantize", 0, 32, 0);
  if (!groove || !kit || !bars || !quantize) return UsageError();
  // The steps the window's quantize display offers.
  if (*quantize != 0 && *quantize != 8 && *quantize != 16 && *quantize != 32) return UsageError();
  if (!OutputSparesInputs(parsed->output, {parsed->beat})) return 1;
  auto state = std::make_unique<EngineState>();
  BuildGrooveTable(*state);
  MidiImportResult result =
      ImportMidiFile(parsed->beat, {*groove, *kit, *bars, *quantize}, state->grooves[*groove]);
  for (const std::string& warning : ImportWarnings(result)) std::cerr << warning << '\n';
  const std::vector<std::string> kits = KitNames(FindLocations(ExecutableFolder()).soundsFolders);
  if (*kit < static_cast<int>(kits.size())) result.beat.kitName = kits[*kit];
  WriteBeatFile(parsed->output, result.beat);
  return 0;
}

}  // namespace tamboro::cli
