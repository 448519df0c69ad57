/*
 * Fills the engine state with its defaults in nested layers: ResetToStart calls ApplyStartValues,
 * which calls ApplyNewBeatValues. A value belongs in the innermost layer that must reset it.
 */
#include "engine/EngineState.h"

#include "engine/Grooves.h"

namespace tamboro {

void ApplyNewBeatValues(EngineState& s) {
  s.song.tempo = 100;
  s.song.barCount = 1;
  s.song.quantize = 8;
  s.song.metronomeOn = true;
  s.song.grooveIndex = 0;
  s.song.kitIndex = 0;
  s.song.overdriveOn = false;
  s.song.delayOn = true;
  s.render.stutterOn = false;
  s.render.reverseActive = false;
  s.render.reverseArmed = false;
  s.render.reverseReleased = false;
  s.render.flangerOn = false;
  s.song.currentBeatFile.clear();
  s.song.padEnabled.fill(true);
}

void ApplyStartValues(EngineState& s) {
  ApplyNewBeatValues(s);
  // From here on come values that ApplyNewBeatValues alone leaves untouched, such as groove shift
  // and delay settings.
  s.song.grooveShift = 0;
  s.sampleRate = 44100;
  s.bufferSize = kDefaultBufferSize;
  s.song.ticksPerBar = 128;
  s.song.ticksPerBeat = 32;
  s.keyboardMode = 0;
  s.song.delayLevel = 0.3;
  s.song.delayMode = 6;
  s.song.delayFeedback = 0.2;
  s.render.barErasePending = false;
  s.render.noteCarriedOver = false;
  s.tapIndex = 0;
  s.tapTimes = {5000, 10000, 15000, 20000};
  s.recording = true;
  s.render.ledCountdown = 0;
}

void ResetToStart(EngineState& s) {
  ApplyStartValues(s);
  BuildGrooveTable(s);
  // Needs the sample rate set by ApplyStartValues above, so the delays cannot be created earlier.
  s.render.delayLeft.Create(s.sampleRate);
  s.render.delayRight.Create(s.sampleRate);
  s.render.flangerLeft.Create();
  s.render.flangerRight.Create();
  ClearVoices(s);
  ClearGrid(s);
}

void ClearVoices(EngineState& s) {
  // Index -1 marks no sample, since 0 is the metronome's.
  for (TVoice& v : s.render.voices) v = TVoice{false, -1, 0.0, 0.0, 0.0};
}

void ClearGrid(EngineState& s) {
  for (auto& row : s.song.beatGrid) row.fill(kEmptyCell);
}

}  // namespace tamboro
