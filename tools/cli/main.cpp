// tamboro-cli: Tamboro's work without a window. Exit status 0 on success, 1 on a failure
// (its message on stderr), 2 on a usage error.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "Arguments.h"
#include "Commands.h"
#include "platform/AtomicFileWriter.h"

int main(int argc, char** argv) {
  using namespace tamboro::cli;
  tamboro::IgnoreFileSizeSignal();
  if (argc < 2) return UsageError();
  const std::string command = argv[1];
  if (argc == 2 && (command == "--help" || command == "-h")) return Help();
  // "tamboro-cli import-midi --help" is where a user asks about one command.
  if (argc == 3 && (std::string(argv[2]) == "--help" || std::string(argv[2]) == "-h"))
    return Help();
  if (argc == 2 && command == "--version") return Version();
  const std::vector<std::string> args(argv + 2, argv + argc);
  try {
    if (command == "render") return RunRender(args);
    if (command == "midi") return RunMidi(args);
    if (command == "import-midi") return RunImportMidi(args);
    if (command == "decode") return RunDecode(args);
    if (command == "info") return RunInfo(args);
    if (command == "import-kit") return RunImportKit(args);
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
  return UsageError();
}
