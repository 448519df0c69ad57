#pragma once
// Whether a sample that a Hydrogen drumkit names can become a pad: the file must lie inside the
// drumkit's folder once its links are followed, and decode, as a kit load decodes it, to
// something that sounds.

#include <filesystem>
#include <string>

namespace tamboro {

struct DrumkitSample {
  std::filesystem::path file;  // the real file, links followed; empty when it cannot be used
  std::string problem;         // why not, as in: the sample "kick.wav" is missing
};

// The sample `fileName` (relative to `kitFolder`, as the drumkit.xml gives it).
DrumkitSample CheckDrumkitSample(const std::filesystem::path& kitFolder,
                                 const std::string& fileName);

}  // namespace tamboro
