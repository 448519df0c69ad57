// tamboro-cli info: a beat file's contents, one name=value a line, in the file's order
// (the grid first, as its count of recorded cells; the tail's kit name last).

#include <algorithm>
#include <iostream>

#include "Arguments.h"
#include "CommandBeat.h"
#include "Commands.h"
#include "formats/BeatFile.h"

namespace tamboro::cli {

int RunInfo(const std::vector<std::string>& args) {
  const auto parsed = ParseBeatArguments(args, {});
  if (!parsed) return UsageError();
  if (!BeatFileGiven(parsed->beat)) return 1;
  // A refused file throws the message the window shows.
  std::string tailProblem;
  const std::optional<BeatRecord> beat = ReadBeatFile(parsed->beat, &tailProblem);
  if (!beat) {
    BeatFileGiven(parsed->beat);  // gone since the check: says so
    return 1;
  }
  int hits = 0;
  for (const auto& row : beat->beatGrid)
    hits += static_cast<int>(
        std::count_if(row.begin(), row.end(), [](uint8_t cell) { return cell != kEmptyCell; }));
  std::cout << "hits=" << hits << '\n'
            << "tempo=" << beat->tempo << '\n'
            << "barCount=" << beat->barCount << '\n'
            << "quantize=" << beat->quantize << '\n'
            << "metronomeOn=" << beat->metronomeOn << '\n'
            << "grooveIndex=" << beat->grooveIndex << '\n'
            << "kitIndex=" << beat->kitIndex << '\n'
            << "overdriveOn=" << beat->overdriveOn << '\n'
            << "delayOn=" << beat->delayOn << '\n'
            << "padEnabled=";
  for (bool enabled : beat->padEnabled) std::cout << (enabled ? '1' : '0');
  std::cout << '\n' << "kitName=" << beat->kitName << '\n';
  if (!tailProblem.empty()) std::cerr << tailProblem << '\n';
  return 0;
}

}  // namespace tamboro::cli
