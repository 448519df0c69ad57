#pragma once
// A named pipe that nobody writes to, for tests of readers that must refuse it at once
// instead of waiting for a writer.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace tamboro::testing {

// Makes the pipe at `path`.
inline bool MakePipe(const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; }

// Runs `call`; true when it came back without waiting for a writer of any of `pipes`. A
// call that waits is released by opening and closing the pipes for writing, so that the
// test fails instead of hanging.
inline bool ReturnsWithoutAWriter(const std::vector<std::string>& pipes,
                                  std::function<void()> call) {
  auto done = std::async(std::launch::async, std::move(call));
  bool waited = false;
  while (done.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
    waited = true;
    for (const std::string& pipe : pipes) {
      const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
  }
  done.get();
  return !waited;
}

}  // namespace tamboro::testing
