#pragma once
// Steps shared by the commands that write the user's files: silencing the sound around the
// work, the busy cursor, and the overwrite question.

#include <string>

#include "commands/CommandHost.h"

namespace tamboro {

// Shows the busy cursor for its lifetime, so that an error leaves the normal cursor behind.
class BusyCursor {
 public:
  explicit BusyCursor(CommandHost& host) : host_(host) { host_.SetBusyCursor(true); }
  ~BusyCursor() { host_.SetBusyCursor(false); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  CommandHost& host_;
};

// Stops the sound, runs `work`, and restarts the sound from the top of the loop, also when
// `work` throws (the error then goes on to the caller).
template <typename Work>
void WithSoundStopped(CommandHost& host, Work&& work) {
  host.StopSound();
  try {
    work();
  } catch (...) {
    host.RestartPlayback();
    throw;
  }
  host.RestartPlayback();
}

// True when nothing is at `path`, or when the user answers Yes to the overwrite question.
bool MayOverwrite(CommandHost& host, const std::string& path);

}  // namespace tamboro
