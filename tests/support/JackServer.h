#pragma once
// jackd on its dummy driver (no sound hardware) under a name of its own, for tests of JACK
// clients. Starting it points the whole process's JACK clients at it (JACK_DEFAULT_SERVER).
// It runs its clients' cycles at real-time priority where the system allows it, as a
// desktop's JACK does. Stopped by its PID alone; a stopped server can be started again under
// the same name.

#include <csignal>
#include <memory>
#include <string>

#include "support/ChildProcess.h"

namespace tamboro::test {

class JackServer {
 public:
  // The server's name comes from this process and `tag`, so tests in parallel never meet;
  // its output goes to <folder>/jackd-<tag>.log.
  JackServer(const std::string& folder, const std::string& tag);
  ~JackServer() { Stop(SIGTERM); }

  // Starts jackd at `rate` with `period` frames a cycle and waits until a client can join it.
  // False when it did not come up (jackd missing, or not ready within 20 s): Log() says why.
  bool Start(int rate, int period);
  void Stop(int signal);
  const std::string& name() const { return name_; }
  std::string Log() const;

 private:
  std::string name_;
  std::string logPath_;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace tamboro::test
