#pragma once
// The requests of the command line that need no window: --help and --version. Everything
// else on the line is the beat to open (OpenCommandLineBeat joins its pieces again).

#include <optional>

namespace tamboro {

// With -h, --help, -v or --version as the first argument: prints the text on stdout and
// gives the exit status, 0. Otherwise nothing, and the program starts. Runs before the
// application object exists, so it works without a display.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv);

}  // namespace tamboro
