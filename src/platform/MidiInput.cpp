/*
 * Picks note-ons out of raw MIDI bytes and compares port names without their trailing numbers.
 */
#include "platform/MidiInput.h"

#include <regex>

namespace tamboro {

bool NoteOnOf(const unsigned char* bytes, size_t size, MidiNote& note) noexcept {
  // The low four status bits are the channel, so 0x90 to 0x9F all pass.
  if (size < 3 || (bytes[0] & 0xF0) != 0x90) return false;
  const uint8_t key = bytes[1];
  const uint8_t velocity = bytes[2];
  if (key > 127 || velocity == 0 || velocity > 127) return false;
  // This also resets timeNs to 0.
  note = MidiNote{key, velocity};
  return true;
}

bool SamePort(const std::string& a, const std::string& b) {
  static const std::regex address(R"( [0-9]+:[0-9]+$)");
  return std::regex_replace(a, address, "") == std::regex_replace(b, address, "");
}

}  // namespace tamboro
