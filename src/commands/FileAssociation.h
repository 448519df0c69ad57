#pragma once
// The desktop's association of beat files with this program.

#include <string>

namespace tamboro {

// Declares the file type and its opener under $XDG_DATA_HOME (default ~/.local/share): a
// shared-mime-info package for "*" + extension with the description, the beat-file icon
// (iconIndex 1 on the original platform; here the one icon file), and with
// `withOpenCommand` a .desktop entry whose Exec runs `executable` with the file as one
// argument. Rewritten at every start, so it points at the executable that ran last; the
// desktop's caches are refreshed when something changed. Failures are skipped silently.
void RegisterFileType(const std::string& extension, const std::string& progId,
                      const std::string& description, int iconIndex, bool withOpenCommand,
                      const std::string& executable);

}  // namespace tamboro
