#pragma once
// An engine host for tests that keeps the log lines and warnings the engine shows.

#include <string>
#include <vector>

#include "engine/EngineHost.h"

namespace tamboro::testing {

class RecordingHost : public SilentHost {
 public:
  void LogLine(const std::string& line) override { log.push_back(line); }
  void ShowWarning(const std::string& text) override { warnings.push_back(text); }
  std::vector<std::string> log;
  std::vector<std::string> warnings;
};

}  // namespace tamboro::testing
