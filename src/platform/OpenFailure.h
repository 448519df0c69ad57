#pragma once
// What the user is told when a file they named cannot be opened for reading: the file in
// double quotes and, where it is there but no readable file, what it is instead.

#include <string>

namespace tamboro {

// "An error occurred while opening "<path>"" when there is nothing at `path`; otherwise
// "<path>" is a folder, is a link to nothing, is not a regular file (a pipe, a device, a
// socket), or cannot be read, with the system's reason.
std::string OpenFailureText(const std::string& path);

}  // namespace tamboro
