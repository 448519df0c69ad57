#pragma once
// The engine's state, in parts: the song (the beat and its loop settings: engine/Song.h), the
// render state (what the rendering moves and plays: engine/RenderState.h), the kits (a bank of
// their own), the groove table, the undo history, and the environment and settings. In the
// window, touched by the device's thread that renders, which also runs the GUI handlers' changes
// (AudioEngine::Change), or by the GUI thread while nothing renders; in the CLI, by its one
// thread. Everything on the rendering path is fixed in size.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/BeatGrid.h"
#include "engine/RenderState.h"
#include "engine/Song.h"
#include "engine/UndoHistory.h"

namespace tamboro {

constexpr int kMaxKits = 10;
constexpr int kSampleBankSize = 1 + kPadCount * kMaxKits;  // 91; entry 0 is the metronome
constexpr int kGrooveCount = 10;
constexpr int kTicksPerSixteenth = 8;
constexpr int kMaxBars = 16;
constexpr int kMinBufferSize = 64;
constexpr int kMaxBufferSize = 4096;
constexpr int kDefaultBufferSize = 1200;
constexpr int kChokeFadeFrames = 256;  // at 44100 Hz: about 6 ms, so a cut never clicks
constexpr int kMetronomeSample = 0;    // `metronomeSample`: entry 0 of sampleBank

// One loaded sample; owns its 16-bit data, interleaved left, right when stereo.
struct TSample {
  bool loaded = false;
  int32_t length = 0;  // 16-bit values in data = frames × channels
  int32_t fileRate = 0;
  float ratio = 0.0f;  // fileRate / sampleRate (SampleRatio)
  std::unique_ptr<int16_t[]> data;
  bool stereo = false;
};

// The loaded kits, with the metronome: every sample a voice plays (entry 0 the metronome, then
// nine a kit), the kits' names and files, and their choke groups. A kit import loads a bank
// of its own and swaps it in whole, carrying the metronome over.
struct KitBank {
  int32_t kitCount = 0;
  std::array<std::string, kMaxKits> kitNames;
  std::array<std::string, kMaxKits> kitFiles;  // each kit's .kit file: which kit it is
  // Per kit and pad: its choke group, 0 for none. A hit stops the other pads of its group.
  std::array<std::array<uint8_t, kPadCount>, kMaxKits> chokeGroups{};
  std::array<TSample, kSampleBankSize> sampleBank;
};

// One row of the groove table.
struct TGroove {
  std::string name;
  double offGridLevel = 0.0;
  std::string accents;  // one letter 'A'..'D' per sixteenth of the bar
  int32_t shift = 0;
  int32_t ticksPerBar = 128;
  int32_t ticksPerBeat = 32;
};

struct EngineState {
  Song song;
  RenderState render;

  // Environment and settings. Before start-up every value is zero or empty, as in static
  // storage; ApplyStartValues gives them the values the program starts with.
  int32_t sampleRate = 0;
  int32_t bufferSize = 0;
  // The loaded kits, swapped whole (SwapKits) and freed off the sound's path.
  std::unique_ptr<KitBank> kits = std::make_unique<KitBank>();
  std::string appDir;  // folder of the executable, with a trailing '/'

  std::array<TGroove, kGrooveCount> grooves;
  UndoHistory undo;  // of song.beatGrid and song.barCount (engine/Recording.h records the steps)

  // Other shared variables.
  int32_t keyboardMode = 0;  // 0 QWERTY, 1 AZERTY, 2 QWERTZ
  std::string keyMap;        // letters of pads 1..9
  std::string settingsPath;
  // Where the kits and the metronome are read from, in order, each ending in '/'; and
  // whether this run is installed rather than a portable copy (see commands/Locations.h).
  std::vector<std::string> soundsFolders;
  bool installed = false;
  std::array<int32_t, 4> tapTimes{};
  int32_t tapIndex = 0;
  // Options -> Record: off, hits play and record nothing (a player tries sounds over the loop).
  bool recording = true;
};

// The settings of a new beat, which the program also starts with: tempo 100, one bar,
// quantize 8, metronome and delay on, groove and kit 0, no overdrive, no effect held, every pad
// on, no beat file.
void ApplyNewBeatValues(EngineState& state);

// Gives the loop settings, switches, transport and shared variables their start values
// (the groove table, settings and samples are separate steps of the start-up).
void ApplyStartValues(EngineState& state);

// The state a start-up begins from: the start values, the groove table, the delays and
// flangers made, no voice, an empty grid; no settings read, no sample loaded.
void ResetToStart(EngineState& state);

// Every voice slot inactive with sampleIndex -1.
void ClearVoices(EngineState& state);

// Every cell of all 9 rows × 2048 columns empty (255), also beyond the loop.
void ClearGrid(EngineState& state);

}  // namespace tamboro
