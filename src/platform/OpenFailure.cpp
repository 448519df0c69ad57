#include "platform/OpenFailure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tamboro {

std::string OpenFailureText(const std::string& path) {
  const std::string quoted = "\"" + path + "\"";
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0) return "An error occurred while opening " + quoted;
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) {
    if (S_ISLNK(link.st_mode) && errno == ENOENT) return quoted + " is a link to nothing";
    return quoted + " cannot be read: " + std::strerror(errno);
  }
  if (S_ISDIR(target.st_mode)) return quoted + " is a folder";
  if (!S_ISREG(target.st_mode)) return quoted + " is not a regular file";
  if (::access(path.c_str(), R_OK) != 0) return quoted + " cannot be read: " + std::strerror(errno);
  return "An error occurred while opening " + quoted;
}

}  // namespace tamboro
