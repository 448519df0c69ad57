#pragma once
// The read-only attribute of a regular file is its owner's write bit being off. One rule for
// beat files, exports, kits and settings, which binds root too.

#include <string>

namespace tamboro {

bool IsReadOnly(const std::string& path);

// Gives the owner write permission on an existing file; nothing when it is missing.
void ClearReadOnly(const std::string& path);

}  // namespace tamboro
