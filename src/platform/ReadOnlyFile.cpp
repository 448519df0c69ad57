/*
 * Both functions look through symbolic links, as stat does, and pass over whatever is not a
 * regular file.
 */
#include "platform/ReadOnlyFile.h"

#include <sys/stat.h>

namespace tamboro {

bool IsReadOnly(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0;
}

void ClearReadOnly(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  // The other mode bits stay: 0444 becomes 0644.
  if ((info.st_mode & S_IWUSR) == 0) chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR);
}

}  // namespace tamboro
