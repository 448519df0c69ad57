#include "Arguments.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace tamboro::cli {

std::optional<BeatArguments> ParseBeatArguments(const std::vector<std::string>& args,
                                                const std::vector<std::string>& allowed) {
  BeatArguments parsed;
  bool haveBeat = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool isOption = arg.size() > 1 && arg[0] == '-';
    if (!isOption) {
      if (haveBeat) return std::nullopt;
      parsed.beat = arg;
      haveBeat = true;
      continue;
    }
    if (std::find(allowed.begin(), allowed.end(), arg) == allowed.end() || i + 1 >= args.size())
      return std::nullopt;
    (arg == "-o" ? parsed.output : parsed.sounds) = args[++i];
  }
  const bool needsOutput = std::find(allowed.begin(), allowed.end(), "-o") != allowed.end();
  if (!haveBeat || (needsOutput && parsed.output.empty())) return std::nullopt;
  return parsed;
}

int UsageError() {
  std::cerr << "usage: tamboro-cli render BEAT -o OUT.wav [--sounds DIR]\n"
               "       tamboro-cli midi BEAT -o OUT.mid\n"
               "       tamboro-cli decode WAV [-o OUT.f32]\n"
               "       tamboro-cli info BEAT\n";
  return 2;
}

std::string ExecutableFolder() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "./";
  return executable.parent_path().string() + "/";
}

}  // namespace tamboro::cli
