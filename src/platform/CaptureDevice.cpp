/*
 * Records what the null device plays: Prepare creates the file or checks its rate, Played appends
 * the frames, and an append error waits in writeError_ until Stopped prints it.
 */
#include "platform/CaptureDevice.h"

#include <cstdio>
#include <cstring>

namespace tamboro {

CaptureDevice::CaptureDevice(std::string path) : path_(std::move(path)) {}

// Closes here because a virtual call made from the base destructor would no longer reach these
// overrides.
CaptureDevice::~CaptureDevice() { Close(); }

std::string CaptureDevice::Name() const { return "capture:" + path_; }

bool CaptureDevice::Prepare(uint32_t rate, std::string& reason) {
  if (!file_.IsOpen()) return file_.Create(path_, kStreamChannels, rate, reason);
  if (file_.rate() != rate) {
    reason = path_ + " already records another format";
    return false;
  }
  return true;
}

void CaptureDevice::Played(const int16_t* frames, uint32_t count) noexcept {
  int error = 0;
  if (!file_.Append(reinterpret_cast<const uint8_t*>(frames), size_t{count} * kStreamFrameBytes,
                    error)) {
    int none = 0;
    // Swaps only from 0: after errors 28 and then 5, the 28 stays.
    writeError_.compare_exchange_strong(none, error, std::memory_order_relaxed);
  }
}

void CaptureDevice::Stopped() {
  if (const int error = writeError_.exchange(0, std::memory_order_relaxed); error != 0) {
    std::fprintf(stderr, "tamboro: writing the capture file %s failed: %s\n", path_.c_str(),
                 std::strerror(error));
  }
}

}  // namespace tamboro
