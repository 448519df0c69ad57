#include "engine/EngineState.h"

#include "engine/Grooves.h"

namespace tamboro {

void ApplyNewBeatValues(EngineState& s) {
  s.tempo = 100;
  s.barCount = 1;
  s.quantize = 8;
  s.metronomeOn = true;
  s.grooveIndex = 0;
  s.kitIndex = 0;
  s.overdriveOn = false;
  s.delayOn = true;
  s.stutterOn = false;
  s.reverseActive = false;
  s.reverseArmed = false;
  s.reverseReleased = false;
  s.flangerOn = false;
  s.currentBeatFile.clear();
  s.padEnabled.fill(true);
}

void ApplyStartValues(EngineState& s) {
  ApplyNewBeatValues(s);
  s.grooveShift = 0;
  s.sampleRate = 44100;
  s.bufferSize = kDefaultBufferSize;
  s.ticksPerBar = 128;
  s.ticksPerBeat = 32;
  s.keyboardMode = 0;
  s.delayLevel = 0.3;
  s.delayMode = 6;
  s.delayFeedback = 0.2;
  s.barErasePending = false;
  s.noteCarriedOver = false;
  s.tapIndex = 0;
  s.tapTimes = {5000, 10000, 15000, 20000};
  s.ledCountdown = 0;
}

void ResetToStart(EngineState& s) {
  ApplyStartValues(s);
  BuildGrooveTable(s);
  s.delayLeft.Create(s.sampleRate);
  s.delayRight.Create(s.sampleRate);
  s.flangerLeft.Create();
  s.flangerRight.Create();
  ClearVoices(s);
  ClearGrid(s);
}

void ClearVoices(EngineState& s) {
  for (TVoice& v : s.voices) v = TVoice{false, -1, 0.0, 0.0, 0.0};
}

void ClearGrid(EngineState& s) {
  for (auto& row : s.beatGrid) row.fill(kEmptyCell);
}

}  // namespace tamboro
