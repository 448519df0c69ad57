#pragma once
// The arguments of the commands that read a beat: BEAT [-o OUT] [--sounds DIR].

#include <optional>
#include <string>
#include <vector>

namespace tamboro::cli {

struct BeatArguments {
  std::string beat;
  std::string output;
  std::string sounds;
};

// Nothing on a usage error: a missing or second beat, an unknown option, an option without
// its value, or an option that the command does not take (`allowed` lists those it takes).
std::optional<BeatArguments> ParseBeatArguments(const std::vector<std::string>& args,
                                                const std::vector<std::string>& allowed);

// Prints the usage of every command on stderr and returns the usage exit status, 2.
int UsageError();

// --help and --version: print on stdout, return 0.
int Help();
int Version();

// The folder of this executable, with a trailing '/'.
std::string ExecutableFolder();

}  // namespace tamboro::cli
