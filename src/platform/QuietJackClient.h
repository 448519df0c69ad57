#pragma once
// Opening a JACK client without libjack's own reports on stderr: libjack prints several lines
// for every server it fails to reach, where the program says why in one line of its own.

#include <jack/jack.h>

namespace tamboro {

// jack_client_open(name, JackNoStartServer, &status): never starts a server. libjack's default
// reporting comes back afterwards (PipeWire's libjack has no variables to save it from).
jack_client_t* OpenJackClientQuietly(const char* name, jack_status_t& status);

}  // namespace tamboro
