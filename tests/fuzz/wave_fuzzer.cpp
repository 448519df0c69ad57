// libFuzzer target: any bytes as a WAV file through LoadWaveAsFloat. A refusal with a
// message is a good outcome; a crash, a sanitizer report, a hang or a runaway allocation is
// a fault.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "formats/PCMWaveReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/tamboro-fuzz-" + std::to_string(getpid()) + ".wav";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  try {
    int32_t rate = 0;
    int32_t channels = 0;
    int32_t count = 0;
    const std::unique_ptr<float[]> floats = tamboro::LoadWaveAsFloat(path, rate, channels, count);
    // Touch every value the count promises, so a count beyond the buffer is caught.
    volatile float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i) sum = sum + floats[static_cast<size_t>(i)];
  } catch (const std::exception&) {
  }
  return 0;
}
