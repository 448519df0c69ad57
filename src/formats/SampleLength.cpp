#include "formats/SampleLength.h"

#include <cstdio>

namespace tamboro {

std::string SampleCutText(const std::string& path, int64_t rate, int64_t channels) {
  // 60 at any usual rate; less where the value limit comes first (many channels, high rates).
  const double seconds = static_cast<double>(SampleFrameLimit(rate, channels)) /
                         static_cast<double>(std::max<int64_t>(rate, 1));
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.3g", seconds);
  return "\"" + path + "\" is longer than " + shown +
         " seconds, the most a sample may last: " + "it is cut there";
}

}  // namespace tamboro
