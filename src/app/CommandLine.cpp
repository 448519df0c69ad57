/*
 * Decides from the first argument alone whether the run ends with a printed text, using only C
 * stdio and fixed strings, with no Qt or engine state.
 */
#include "app/CommandLine.h"

#include <cstdio>
#include <string_view>

namespace tamboro {

namespace {

// fputs prints this text as it stands, so the last line needs its own newline.
constexpr char kHelp[] =
    "Usage: tamboro [BEAT]\n"
    "       tamboro --help | --version\n"
    "\n"
    "A keyboard drum machine. Opens BEAT (a .tambo file) at start; the rest of the\n"
    "command line is the beat's path, blanks included.\n"
    "\n"
    "  -h, --help     show this text\n"
    "  -v, --version  show the version\n"
    "\n"
    "Settings and kits: with a \"sounds\" folder beside the program, settings.ini and the\n"
    "kits are kept there. Otherwise the settings are in\n"
    "$XDG_CONFIG_HOME/tamboro/settings.ini and the kits are read from\n"
    "$XDG_DATA_HOME/tamboro/sounds, then from the installed share/tamboro/sounds.\n"
    "\n"
    "Environment: TAMBORO_AUDIO chooses the output (auto, pulse, alsa, jack, null,\n"
    "capture:FILE.wav), TAMBORO_MIDI the MIDI input (auto, alsa, jack, none). With\n"
    "TAMBORO_LOG set, the lines of the hidden log window (kits loaded, the digit key of\n"
    "an imported kit, underruns) are also written on stderr.\n";

}  // namespace

std::optional<int> AnswerHelpOrVersion(int argc, char** argv) {
  // Without arguments argv[1] is a null pointer, which a string_view must not be built from.
  if (argc < 2) return std::nullopt;
  const std::string_view first = argv[1];
  // The whole argument has to match: "--helpme" falls through to the empty result, like a beat's
  // path.
  if (first == "-h" || first == "--help") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (first == "-v" || first == "--version") {
    // TAMBORO_VERSION has to be a C string, as %s reads it.
    std::printf("tamboro %s\n", TAMBORO_VERSION);
    return 0;
  }
  return std::nullopt;
}

}  // namespace tamboro
