#pragma once
// The commands of tamboro-cli. Each takes the arguments after the command name and returns
// the exit status: 0 success, 1 failure (message on stderr), 2 usage error.

#include <string>
#include <vector>

namespace tamboro::cli {

int RunRender(const std::vector<std::string>& args);
int RunMidi(const std::vector<std::string>& args);
int RunImportMidi(const std::vector<std::string>& args);
int RunDecode(const std::vector<std::string>& args);
int RunInfo(const std::vector<std::string>& args);
int RunImportKit(const std::vector<std::string>& args);

}  // namespace tamboro::cli
