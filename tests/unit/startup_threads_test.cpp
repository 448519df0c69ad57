// The engine's start-up beside a device's thread and a MIDI controller that plays from the
// first moment: the metronome, the kits and the command line's beat load on the GUI thread
// while notes arrive; the device's thread renders and plays the notes once the start-up has
// handed it the state, as the window starts it. Built also under ThreadSanitizer (make tsan),
// where a rendering that ran while the kits loaded is a report.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "commands/AudioEngine.h"
#include "commands/Startup.h"
#include "formats/BeatFile.h"
#include "formats/PadNotes.h"
#include "platform/ManualMidiInput.h"
#include "support/RecordingCommandHost.h"
#include "support/WavBuilder.h"

namespace tamboro {
namespace {

namespace fs = std::filesystem;

constexpr int kKickPad = 7;
constexpr int kSnarePad = 8;
constexpr int kBeatPad = 1;  // the command line's beat plays only this pad

testing::Bytes Sample(int frames, int first) {
  testing::Bytes data;
  for (int i = 0; i < frames; ++i) testing::Append16(data, static_cast<uint16_t>(first + i));
  return testing::PcmWave(1, 44100, 16, data);
}

// A portable program's folder: two kits of long samples (so loading takes a while), the
// metronome, and a beat to open from the command line.
fs::path MakeProgramFolder(const testing::TempDir& dir) {
  const fs::path sounds = dir.path() / "sounds";
  fs::create_directories(sounds);
  testing::WriteBytes(sounds / "metro.nome", Sample(2000, 100));
  for (const char* kit : {"a", "b"}) {
    std::ofstream out(sounds / (std::string(kit) + ".kit"));
    out << "Kit " << kit << "\n";
    for (int pad = 1; pad <= kPadCount; ++pad) {
      const std::string name = std::string(kit) + std::to_string(pad) + ".wav";
      out << name << "\n";
      testing::WriteBytes(sounds / name, Sample(44100, 1000 * pad));
    }
  }
  EngineState beatState;
  ApplyStartValues(beatState);
  ClearGrid(beatState);
  beatState.song.beatGrid[kBeatPad - 1][0] = kBeatPad;
  WriteBeatFile((dir.path() / "opened.tambo").string(), BeatOfState(beatState));
  return dir.path();
}

bool RowHasHit(const EngineState& s, int pad) {
  const auto& row = s.song.beatGrid[pad - 1];
  return std::any_of(row.begin(), row.end(), [](uint8_t cell) { return cell != kEmptyCell; });
}

TEST(StartupThreads, NotesArrivingWhileTheKitsLoadPlayOnTheWholeStateOnly) {
  testing::TempDir dir;
  const fs::path folder = MakeProgramFolder(dir);
  SilentHost engineHost;
  AudioEngine engine(engineHost);
  EngineState& state = engine.state();
  testing::RecordingCommandHost gui;
  gui.parameters = {(folder / "opened.tambo").string()};
  ManualMidiInput controller;
  engine.AttachMidiInput(controller);
  std::atomic<bool> started{false};
  std::atomic<bool> done{false};

  std::thread midi([&] {
    for (int i = 0; !done; ++i) {
      const uint8_t note = padNoteNumbers[(i % 2 == 0 ? kKickPad : kSnarePad) - 1];
      controller.Send({0x99, note, 100});
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  std::thread device([&] {
    // Nothing renders until the window starts the sound on a whole state; the notes that came
    // before are dropped as the sound starts.
    while (!started.load(std::memory_order_acquire)) std::this_thread::yield();
    engine.PrepareStart(false);
    std::vector<int16_t> period(2 * 128);
    for (int block = 0; block < 300; ++block) {
      engine.Render(period.data(), 128);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    done = true;
  });

  StartUpEngine(state, gui, folder.string() + "/");
  started.store(true, std::memory_order_release);
  device.join();
  midi.join();

  EXPECT_EQ(state.kits->kitCount, 2);
  EXPECT_TRUE(state.kits->sampleBank[kMetronomeSample].loaded);
  EXPECT_EQ(state.kits->sampleBank[kKickPad].length, 44100);
  // The notes were recorded into the beat from the command line, which kept its own hit.
  EXPECT_TRUE(RowHasHit(state, kKickPad) || RowHasHit(state, kSnarePad));
  EXPECT_TRUE(RowHasHit(state, kBeatPad));
}

}  // namespace
}  // namespace tamboro
