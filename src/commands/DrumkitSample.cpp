#include "commands/DrumkitSample.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include "commands/Kits.h"
#include "engine/EngineHost.h"
#include "engine/EngineState.h"
#include "platform/Quoted.h"

namespace tamboro {

namespace {

namespace fs = std::filesystem;

// Keeps the first warning of a kit load, which says why a sample did not load.
class WarningKeeper : public SilentHost {
 public:
  void ShowWarning(const std::string& text) override {
    if (warning.empty()) warning = text;
  }
  std::string warning;
};

bool IsInside(const fs::path& file, const fs::path& folder) {
  const auto [inFolder, inFile] =
      std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  return inFolder == folder.end() && inFile != file.end();
}

// Why the file does not play as a pad, in the words of a kit load; nothing when it does.
std::string LoadProblem(EngineState& state, const fs::path& file, const std::string& sample) {
  WarningKeeper host;
  constexpr int kEntry = 1;
  LoadSample(state, host, file.string(), kEntry);
  const TSample& loaded = state.kits->sampleBank[kEntry];
  if (!loaded.loaded) {
    std::string why = host.warning;
    if (!why.empty() && why.back() == '.') why.pop_back();
    // The loader names the file by its full path; the drumkit's own name for it is shorter.
    const std::string named = Quoted(file.string());
    if (why.compare(0, named.size() + 1, named + " ") == 0)
      return sample + why.substr(named.size());
    if (why.compare(0, named.size() + 2, named + ": ") == 0) why.erase(0, named.size() + 2);
    return sample + " does not load: " + why;
  }
  const int16_t* values = loaded.data.get();
  if (std::all_of(values, values + loaded.length, [](int16_t v) { return v == 0; }))
    return sample + " is silent";
  return {};
}

}  // namespace

DrumkitSampleChecker::DrumkitSampleChecker() : state_(std::make_unique<EngineState>()) {
  state_->sampleRate = 44100;
}

DrumkitSampleChecker::~DrumkitSampleChecker() = default;

DrumkitSample DrumkitSampleChecker::Check(const fs::path& kitFolder, const std::string& fileName) {
  const std::string sample = "the sample " + Quoted(fileName);
  const fs::path name(fileName);
  if (name.is_absolute() || std::find(name.begin(), name.end(), "..") != name.end())
    return {{}, sample + " lies outside the drumkit"};
  const fs::path path = kitFolder / name;
  std::error_code error;
  const fs::file_status link = fs::symlink_status(path, error);
  if (!fs::exists(link)) return {{}, sample + " is missing"};
  if (fs::is_symlink(link) && !fs::exists(fs::status(path, error)))
    return {{}, sample + " is a link to nothing"};
  // A link may lead anywhere: only what lies inside the drumkit's folder is the drumkit's.
  const fs::path file = fs::canonical(path, error);
  if (error) return {{}, sample + " cannot be read: " + error.message()};
  const fs::path folder = fs::canonical(kitFolder, error);
  if (error || !IsInside(file, folder)) return {{}, sample + " lies outside the drumkit"};
  if (fs::is_directory(file, error)) return {{}, sample + " is a folder"};
  if (!fs::is_regular_file(file, error)) return {{}, sample + " is a pipe or a device, not a file"};
  if (fs::file_size(file, error) == 0) return {{}, sample + " is empty"};
  std::string problem = LoadProblem(*state_, file, sample);
  if (!problem.empty()) return {{}, problem};
  return {file, {}};
}

}  // namespace tamboro
