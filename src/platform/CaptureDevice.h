#pragma once
// The null device that also records: every frame it plays is appended to a 16-bit WAV file, valid at every moment (CaptureWavFile). The
// file is created by the first opening; later openings of the same format append to it.

#include <atomic>
#include <string>

#include "platform/CaptureWavFile.h"
#include "platform/NullDevice.h"

namespace tamboro {

class CaptureDevice : public NullDevice {
 public:
  explicit CaptureDevice(std::string path);
  ~CaptureDevice() override;

  std::string Name() const override;
  const std::string& path() const { return path_; }

 protected:
  bool Prepare(uint32_t rate, std::string& reason) override;
  void Played(const int16_t* frames, uint32_t count) noexcept override;
  void Stopped() override;

 private:
  std::string path_;
  CaptureWavFile file_;
  std::atomic<int> writeError_{0};  // errno of the first failed append, reported at close
};

}  // namespace tamboro
