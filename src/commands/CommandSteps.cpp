/*
 * Puts the overwrite question to the user only when something is found at the path.
 */
#include "commands/CommandSteps.h"

#include <filesystem>

namespace tamboro {

bool MayOverwrite(CommandHost& host, const std::string& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return true;
  return host.AskYesNo("Are you sure you want to overwrite this file?");
}

}  // namespace tamboro
