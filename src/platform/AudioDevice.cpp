/*
 * Checks a PCM format field by field and reports the first mismatch in `reason`, which stays
 * untouched when the format passes.
 */
#include "platform/AudioDevice.h"

namespace tamboro {

bool IsPlayablePcm(const AudioFormat& format, std::string& reason) {
  if (format.formatTag != 1 || format.bitsPerSample != 16) {
    reason = "only 16-bit PCM can be played";
  } else if (format.channels < 1 || format.channels > 8) {
    reason = std::to_string(format.channels) + " channels cannot be played";
  } else if (format.samplesPerSec < 1000 || format.samplesPerSec > 384000) {
    reason = "a rate of " + std::to_string(format.samplesPerSec) + " Hz cannot be played";
  } else if (format.blockAlign != format.channels * 2) {
    // A 16-bit sample takes two bytes, so stereo needs a blockAlign of 4.
    reason = "the block alignment does not match the channel count";
  } else {
    return true;
  }
  return false;
}

}  // namespace tamboro
