#pragma once
// The desktop's association of beat files with this program, and the read-only bit.

#include <string>

namespace tamboro {

// Declares the file type and its opener under $XDG_DATA_HOME (shared-mime-info package,
// .desktop entry, icon). `executable` is the program that opens the files. Failures are
// skipped silently.
void RegisterFileType(const std::string& extension, const std::string& progId,
                      const std::string& description, int iconIndex, bool withOpenCommand,
                      const std::string& executable);

// Gives the owner write permission on an existing file; nothing when it is missing.
void ClearReadOnly(const std::string& path);

}  // namespace tamboro
