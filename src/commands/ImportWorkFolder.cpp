#include "commands/ImportWorkFolder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>

#include "platform/TamboroError.h"

namespace tamboro {
namespace {

namespace fs = std::filesystem;

constexpr char kPrefix[] = ".tamboro-import-";
constexpr char kLockFile[] = "lock";
// A work folder without a lock file was made by an import that stopped before it locked it
// (or by a version without locks); one this old has no import left to finish.
constexpr time_t kUnlockedAgeSeconds = 60 * 60;

// Whether an import was replacing a kit when it stopped: the old kit's samples are moved
// aside into the work folder for that moment, and they are the user's.
bool HoldsReplacedKit(const fs::path& folder) {
  std::error_code error;
  return !fs::is_empty(folder / "replaced", error) && !error;
}

// Removes `folder` when no running import holds it: a real folder (no link) of this user
// whose lock file this process can lock, or that has no lock file and is old. Links inside
// are removed as links, never followed.
void RemoveIfAbandoned(const fs::path& folder) {
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
    return;
  const int lock =
      open((folder / kLockFile).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  bool abandoned = false;
  if (lock >= 0) {
    struct stat lockInfo {};
    abandoned = fstat(lock, &lockInfo) == 0 && S_ISREG(lockInfo.st_mode) &&
                flock(lock, LOCK_EX | LOCK_NB) == 0;
  } else {
    abandoned = errno == ENOENT && std::time(nullptr) - info.st_mtime > kUnlockedAgeSeconds;
  }
  if (abandoned && !HoldsReplacedKit(folder)) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);  // while locked: no later import takes it meanwhile
  }
  if (lock >= 0) close(lock);
}

void RemoveAbandonedWorkFolders(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().starts_with(kPrefix)) RemoveIfAbandoned(it->path());
  }
}

}  // namespace

ImportWorkFolder::ImportWorkFolder(const fs::path& beside) {
  RemoveAbandonedWorkFolders(beside);
  const auto refuse = [&](int reason) {
    throw TamboroError("Cannot write into \"" + beside.string() + "\": " + std::strerror(reason));
  };
  std::string pattern = (beside / (std::string(kPrefix) + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) refuse(errno);
  path_ = pattern;
  lock_ =
      open((path_ / kLockFile).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock_ < 0 || flock(lock_, LOCK_EX | LOCK_NB) != 0) {
    const int reason = errno;
    Remove();
    refuse(reason);
  }
}

ImportWorkFolder::~ImportWorkFolder() { Remove(); }

void ImportWorkFolder::Remove() noexcept {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
  if (lock_ >= 0) close(lock_);  // last: until the folder is gone no other import takes it
  lock_ = -1;
}

}  // namespace tamboro
