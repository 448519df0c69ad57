#pragma once
// Whether a sample that a Hydrogen drumkit names can become a pad: the file must lie inside the
// drumkit's folder once its links are followed, and decode, as a kit load decodes it, to
// something that sounds.

#include <filesystem>
#include <memory>
#include <string>

namespace tamboro {

struct DrumkitSample {
  std::filesystem::path file;  // the real file, links followed; empty when it cannot be used
  std::string problem;         // why not, as in: the sample "kick.wav" is missing
};

struct EngineState;

// Checks the samples of one import, decoding each into one engine state of its own, made once
// for all of them.
class DrumkitSampleChecker {
 public:
  DrumkitSampleChecker();
  ~DrumkitSampleChecker();

  // The sample `fileName` (relative to `kitFolder`, as the drumkit.xml gives it).
  DrumkitSample Check(const std::filesystem::path& kitFolder, const std::string& fileName);

 private:
  std::unique_ptr<EngineState> state_;
};

}  // namespace tamboro
