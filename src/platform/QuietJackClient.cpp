#include "platform/QuietJackClient.h"

namespace tamboro {
namespace {

void Silent(const char*) {}

}  // namespace

jack_client_t* OpenJackClientQuietly(const char* name, jack_status_t& status) {
  jack_set_error_function(Silent);
  jack_set_info_function(Silent);
  jack_client_t* client = jack_client_open(name, JackNoStartServer, &status);
  jack_set_error_function(nullptr);
  jack_set_info_function(nullptr);
  return client;
}

}  // namespace tamboro
