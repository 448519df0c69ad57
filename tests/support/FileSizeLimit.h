#pragma once
// Makes every write beyond `bytes` of a file fail as on a full disk, for the life of the
// object. The process meets the limit as the programs do: with SIGXFSZ ignored through their
// own start-up call, so a write past it fails with EFBIG, which the writer must report.

#include <sys/resource.h>

#include "platform/AtomicFileWriter.h"

namespace tamboro::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    IgnoreFileSizeSignal();
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
};

}  // namespace tamboro::testing
