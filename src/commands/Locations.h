#pragma once
// Where a run of Tamboro keeps its settings and finds its sounds. One rule tells the two ways
// of running apart: a `sounds` folder beside the executable makes a portable copy (the build
// folder, a copy made by hand) that keeps everything beside itself; without one the program is
// installed and follows the desktop's base-directory rules.

#include <string>
#include <vector>

namespace tamboro {

struct Locations {
  bool installed = false;
  std::string settingsPath;
  // The folders of kits and metronome in the order they are read, each ending in '/'.
  std::vector<std::string> soundsFolders;
};

// `appDir` is the executable's folder, ending in '/'. Installed: settings in
// $XDG_CONFIG_HOME/tamboro/settings.ini, sounds from $XDG_DATA_HOME/tamboro/sounds (the
// user's own kits), then from the installed share/tamboro/sounds beside the program's bin.
Locations FindLocations(const std::string& appDir);

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute; no trailing '/'.
std::string DataHome();

// $XDG_CONFIG_HOME, or ~/.config when it is unset or not absolute; no trailing '/'.
std::string ConfigHome();

}  // namespace tamboro
