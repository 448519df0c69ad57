#pragma once
// The arguments of the commands that read a file: FILE [-o OUT] [--sounds DIR] [--name VALUE].

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tamboro::cli {

struct BeatArguments {
  std::string beat;
  std::string output;
  std::string sounds;
  std::map<std::string, std::string> options;  // the other options given, by name
};

// Nothing on a usage error: a missing or second beat, an unknown option, an option without
// its value, or an option that the command does not take (`allowed` lists those it takes).
std::optional<BeatArguments> ParseBeatArguments(const std::vector<std::string>& args,
                                                const std::vector<std::string>& allowed);

// The option `name` as a whole number within [min, max]; `absent` when it was not given,
// nothing when it is no such number.
std::optional<int> NumberOption(const BeatArguments& args, const std::string& name, int min,
                                int max, int absent);

// Prints the usage of every command on stderr and returns the usage exit status, 2.
int UsageError();

// --help and --version: print on stdout, return 0.
int Help();
int Version();

// The folder of this executable, with a trailing '/'.
std::string ExecutableFolder();

}  // namespace tamboro::cli
