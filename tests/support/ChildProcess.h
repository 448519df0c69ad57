#pragma once
// A program a test starts (a sound server, a recorder), its output in a file, stopped by its
// PID alone.

#include <sys/types.h>

#include <csignal>
#include <string>
#include <vector>

namespace tamboro::test {

class ChildProcess {
 public:
  // Starts `argv` (looked up in PATH), stdout and stderr into `outputPath`.
  ChildProcess(std::vector<std::string> argv, const std::string& outputPath);
  ~ChildProcess() { Stop(SIGKILL); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Waits until the child ends by itself; false when it had not ended after `seconds`, and
  // was killed then.
  bool Wait(int seconds = 30);
  // Sends `signal`; a child that has not ended 10 s later is killed.
  void Stop(int signal);

 private:
  bool Reaped(int seconds);

  pid_t pid_ = -1;
};

}  // namespace tamboro::test
