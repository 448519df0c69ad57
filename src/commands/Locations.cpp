#include "commands/Locations.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

// The data folder seen from the installed executable's folder ("../share" for the usual
// layout), so an installation works under any prefix.
#ifndef TAMBORO_DATA_FROM_BIN
#error "TAMBORO_DATA_FROM_BIN must name the data folder relative to the bin folder"
#endif

namespace tamboro {

namespace {

namespace fs = std::filesystem;

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/";
}

// A relative value is invalid and ignored, as the base-directory rules say.
std::string BaseFolder(const char* variable, const char* fallbackUnderHome) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  return HomeFolder() + fallbackUnderHome;
}

std::string WithSlash(const fs::path& folder) {
  std::string text = folder.lexically_normal().string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

}  // namespace

std::string DataHome() { return BaseFolder("XDG_DATA_HOME", "/.local/share"); }

std::string ConfigHome() { return BaseFolder("XDG_CONFIG_HOME", "/.config"); }

Locations FindLocations(const std::string& appDir) {
  Locations found;
  std::error_code error;
  if (fs::is_directory(appDir + "sounds", error)) {
    found.settingsPath = appDir + "settings.ini";
    found.soundsFolders = {appDir + "sounds/"};
    return found;
  }
  found.installed = true;
  found.settingsPath = ConfigHome() + "/tamboro/settings.ini";
  const std::string user = WithSlash(fs::path(DataHome()) / "tamboro" / "sounds");
  const std::string shipped =
      WithSlash(fs::path(appDir) / TAMBORO_DATA_FROM_BIN / "tamboro" / "sounds");
  found.soundsFolders = {user};
  // Installed under the user's own data folder (prefix ~/.local), both are one folder, whose
  // kits must not be read twice.
  if (shipped != user && !fs::equivalent(shipped, user, error))
    found.soundsFolders.push_back(shipped);
  return found;
}

}  // namespace tamboro
