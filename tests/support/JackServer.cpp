/*
 * Runs jackd as a child process and holds Start until a client can join it. Start ends any earlier
 * child, puts this server's name into the environment and clears a half-made store, and spawns
 * jackd after that, so the store is dealt with before any client of this server joins it.
 */
#include "support/JackServer.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/MidiInputFactory.h"
#include "support/JackStore.h"

namespace tamboro::test {

JackServer::JackServer(const std::string& folder, const std::string& tag)
    : name_("tamboro-test-" + std::to_string(getpid()) + "-" + tag),
      logPath_(folder + "/jackd-" + tag + ".log") {}

bool JackServer::Start(int rate, int period) {
  Stop(SIGTERM);
  setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
  setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  RemoveHalfMadeJackStore();
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"jackd", "-n", name_, "-R", "-d", "dummy", "-r",
                               std::to_string(rate), "-p", std::to_string(period)},
      logPath_);
  if (!process_->Running()) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Readiness is polled every 50 ms. On a timeout process_ stays set, so the child lives on until
  // Stop or the destructor.
  while (!JackServerRuns()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void JackServer::Stop(int signal) {
  if (process_) process_->Stop(signal);
  process_.reset();
}

std::string JackServer::Log() const {
  std::ifstream in(logPath_);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tamboro::test
