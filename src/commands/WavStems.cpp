#include "commands/WavStems.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>

#include "commands/CommandSteps.h"
#include "commands/WavExport.h"
#include "platform/AtomicFileWriter.h"

namespace tamboro {

namespace {

constexpr std::array<const char*, kPadCount> kPadRoles = {"hihat-closed", "hihat-open", "tom-low",
                                                          "tom-floor",    "cowbell",    "sidestick",
                                                          "kick",         "snare",      "clap"};

// Lets one pad alone play for the object's lifetime; the pad switches come back at its end.
class PadSolo {
 public:
  PadSolo(EngineState& state, int pad) : state_(state), saved_(state.song.padEnabled) {
    state_.song.padEnabled.fill(false);
    state_.song.padEnabled[pad - 1] = saved_[pad - 1];
  }
  ~PadSolo() { state_.song.padEnabled = saved_; }
  PadSolo(const PadSolo&) = delete;
  PadSolo& operator=(const PadSolo&) = delete;

 private:
  EngineState& state_;
  std::array<bool, kPadCount> saved_;
};

std::string StemPath(const std::string& folder, int pad) {
  return (std::filesystem::path(folder) / StemFileName(pad)).string();
}

}  // namespace

std::vector<int> PadsWithHits(const EngineState& s) {
  std::array<bool, kPadCount + 1> played{};
  const int columns = std::clamp(s.song.barCount * s.song.ticksPerBar, 0, kGridColumns);
  for (const auto& row : s.song.beatGrid)
    for (int column = 0; column < columns; ++column)
      if (row[column] >= 1 && row[column] <= kPadCount) played[row[column]] = true;
  std::vector<int> pads;
  for (int pad = 1; pad <= kPadCount; ++pad)
    if (played[pad]) pads.push_back(pad);
  return pads;
}

std::string StemFileName(int pad) {
  return "pad" + std::to_string(pad) + "-" + kPadRoles[pad - 1] + ".wav";
}

// The set is whole or not at all: every stem is opened first (a read-only or other refused
// stem fails before anything is rendered), all are written beside their names, and only when
// all are complete do they take their names. On a failure the new files go, the old stay.
void ExportStems(EngineState& s, CommandHost& host, const std::string& folder) {
  const std::vector<int> pads = PadsWithHits(s);
  std::vector<std::unique_ptr<AtomicFileWriter>> files;
  for (int pad : pads) files.push_back(std::make_unique<AtomicFileWriter>(StemPath(folder, pad)));
  for (std::size_t i = 0; i < pads.size(); ++i) {
    PadSolo solo(s, pads[i]);
    WriteLoopWav(s, host, *files[i]);
    files[i]->Finish();
  }
  for (const auto& file : files) file->Commit();
}

void ExportWAVstems1Click(EngineState& s, CommandHost& host) {
  WithSoundStopped(host, [&] {
    MetronomeOff metronomeOff(s);
    const auto folder = host.AskFolderName("Export WAV stems");
    if (!folder) return;
    const std::vector<int> pads = PadsWithHits(s);
    std::error_code error;
    // With an error_code, exists returns false on a failed query instead of throwing, so that
    // counts as no file.
    const bool replaces = std::any_of(pads.begin(), pads.end(), [&](int pad) {
      return std::filesystem::exists(StemPath(*folder, pad), error);
    });
    if (replaces && !host.AskYesNo("Are you sure you want to overwrite the stems in this folder?"))
      return;
    BusyCursor busy(host);
    ExportStems(s, host, *folder);
  });
}

}  // namespace tamboro
