#pragma once
// Opening the user's files for reading without ever waiting: a named pipe, a device or a
// socket under a file's name is refused at once instead of blocking the caller until
// someone writes to it. Beat files, samples, kit files and settings are read through here.

#include <cstdio>
#include <optional>
#include <string>

namespace tamboro {

// A read-only descriptor of the regular file at `path`, or -1 with errno: ENOENT and
// ENOTDIR as the system gives them, EISDIR for a folder, EINVAL for anything else that is
// not a regular file.
int OpenRegularFile(const std::string& path);

// The same as a buffered stream ("rb"), or nullptr with errno.
std::FILE* OpenRegularFileStream(const std::string& path);

// The whole contents of the regular file at `path`; nothing when it cannot be read.
std::optional<std::string> ReadRegularFile(const std::string& path);

// True when `path` names something that exists and is not a regular file (a folder, a
// pipe, a device); false for a regular file and for nothing at all.
bool IsSpecialFile(const std::string& path);

}  // namespace tamboro
