#pragma once
// The beat and how its loop is set: tempo, length, groove, kit, pads, the effects saved with it,
// the recorded grid and the file it came from. Edited by changes of the state; saved with a beat
// and read back from one.

#include <array>
#include <cstdint>
#include <string>

#include "engine/BeatGrid.h"

namespace tamboro {

struct Song {
  // Loop settings. Before start-up every value is zero or empty, as in static storage;
  // ApplyStartValues gives them the values the program starts with.
  int32_t tempo = 0;
  int32_t grooveShift = 0;
  int32_t ticksPerBar = 0;
  int32_t barCount = 0;
  int32_t quantize = 0;
  bool metronomeOn = false;
  int32_t ticksPerBeat = 0;
  int32_t grooveIndex = 0;
  int32_t kitIndex = 0;
  std::array<bool, kPadCount> padEnabled{};

  // Effect switches and parameters.
  bool overdriveOn = false;
  bool delayOn = false;
  double delayLevel = 0.0;
  double delayFeedback = 0.0;
  int32_t delayMode = 0;

  BeatGrid beatGrid{};
  std::string currentBeatFile;
};

}  // namespace tamboro
