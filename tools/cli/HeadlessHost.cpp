#include "HeadlessHost.h"

#include <iostream>

#include "engine/Clock.h"

namespace tamboro::cli {

void HeadlessHost::ShowWarning(const std::string& text) { std::cerr << text << '\n'; }

// Without loaded sounds (and their delay lines) there is no transport to rewind.
void HeadlessHost::RestartPlayback() {
  if (withSounds_) ResetTransport(state_, *this);
}

void HeadlessHost::RewindPlayback() {
  if (withSounds_) ResetTransport(state_, *this);
}

}  // namespace tamboro::cli
