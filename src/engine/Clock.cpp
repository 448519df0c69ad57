/*
 * Turns a request for frames into slices that end where a tick ends, mixing a slice and then
 * stepping the loop. RenderFrames drives this: MixSlice fills the buffer, AdvanceTick moves tick
 * and bar, and StepTick does the new tick's work, so notes begin on the exact frame. The position
 * lives in render.transport, where tickFramesLeft carries an unfinished tick over to the next
 * call. Locating and resetting also end in StepTick, which reloads that count.
 */
#include "engine/Clock.h"

#include <algorithm>

#include "engine/Mixer.h"

namespace tamboro {

namespace {

constexpr int kStutterTicks = 4;
constexpr int kLampTicks = 12;  // the countdown set on a beat; the lamp goes out 11 ticks later
constexpr double kBarClick = 0.75;
constexpr double kBeatClick = 0.3;

double AccentVelocity(char letter) noexcept {
  switch (letter) {
    case 'A':
      return 1.0;
    case 'B':
      return 0.8;
    case 'C':
      return 0.6;
    case 'D':
      return 0.4;
    default:
      return 0.5;
  }
}

// Velocity of a grid note at `tick`, from the groove selected at this moment.
double GridVelocity(const EngineState& state, int tick) noexcept {
  const TGroove& groove = state.grooves[std::clamp(state.song.grooveIndex, 0, kGrooveCount - 1)];
  // Tick 20 lies between sixteenths and takes the groove's off-grid level; tick 24 is sixteenth 3
  // and takes the fourth accent letter. A sixteenth past the end of the accents gets 0.5.
  if (tick % kTicksPerSixteenth != 0) return groove.offGridLevel;
  const size_t sixteenth = static_cast<size_t>(tick / kTicksPerSixteenth);
  return AccentVelocity(sixteenth < groove.accents.size() ? groove.accents[sixteenth] : '\0');
}

void LightBeatLamps(EngineState& state, EngineHost& host) noexcept {
  if (state.render.transport.tick == 0) {
    host.SetLampVisible(BeatLamp::yellow, false);
    host.SetLampVisible(state.render.transport.bar == 0 ? BeatLamp::green : BeatLamp::yellow, true);
  } else {
    host.SetLampVisible(BeatLamp::blue, true);
    host.SetLampVisible(BeatLamp::green, false);
    host.SetLampVisible(BeatLamp::yellow, false);
  }
}

// Puts out the first lit lamp, and only that one.
void DimOneLamp(EngineHost& host) noexcept {
  for (BeatLamp lamp : {BeatLamp::blue, BeatLamp::green, BeatLamp::yellow}) {
    if (host.IsLampVisible(lamp)) {
      host.SetLampVisible(lamp, false);
      return;
    }
  }
}

void PlayGridColumn(EngineState& state) noexcept {
  // With 128 ticks a bar, bar 2, tick 5 is column 261. The check below keeps a longer loop from
  // reading past the grid.
  const int column =
      state.render.transport.bar * state.song.ticksPerBar + state.render.transport.tick;
  if (column < 0 || column >= kGridColumns) return;
  for (int row = 0; row < kPadCount; ++row) {
    const uint8_t cell = state.song.beatGrid[row][column];
    if (cell >= 1 && cell <= kPadCount)
      TriggerVoice(state, cell, GridVelocity(state, state.render.transport.tick));
  }
}

// Moves to the next tick, wrapping the bar and the loop.
void AdvanceTick(EngineState& state, EngineHost& host) noexcept {
  state.render.transport.tick += 1;
  if (state.render.transport.tick >= state.song.ticksPerBar) {
    state.render.transport.tick = 0;
    state.render.transport.bar += 1;
    if (state.render.transport.bar >= state.song.barCount) state.render.transport.bar = 0;
    // A carried-over note holds back the erase request for one bar change and is used up by it;
    // the next change asks again.
    if (state.render.noteCarriedOver) {
      state.render.noteCarriedOver = false;
      state.render.barErasePending = false;
    } else {
      state.render.barErasePending = true;
    }
  }
  StepTick(state, host);
}

}  // namespace

void RenderFrames(EngineState& state, EngineHost& host, int frames) noexcept {
  frames = std::clamp(frames, 0, kMaxBufferSize);
  std::fill_n(state.render.mixBuffer.begin(), 2 * frames, int16_t{0});
  // Before the first groove selection every tick is 0 frames long: render silence and leave
  // the transport alone rather than spin on empty ticks.
  if (state.render.barLength <= 0) return;
  Transport& transport = state.render.transport;
  // Stopped, the loop stays where it is and what sounds rings out.
  if (!transport.Rolling()) {
    MixSlice(state, frames, 0);
    return;
  }
  int left = frames;
  int offset = 0;
  while (left > 0) {
    // With 827-frame ticks and a tick just begun, 1200 frames are mixed as 827 and 373, leaving
    // 454 frames of the second tick for the next call.
    const int n = std::min(transport.tickFramesLeft, left);
    transport.tickFramesLeft -= n;
    MixSlice(state, n, offset);
    offset += n;
    left -= n;
    // Steps as soon as the tick is used up, even at the block's last frame, so tickFramesLeft is
    // already loaded when the next call starts.
    if (transport.tickFramesLeft <= 0) AdvanceTick(state, host);
  }
  // Counts rolled frames and is not set back when the loop wraps; only locating and resetting set
  // it anew.
  transport.frame += static_cast<uint64_t>(frames);
}

void StopTransport(EngineState& state) noexcept {
  state.render.transport.state = TransportState::stopped;
}

void StartTransport(EngineState& state) noexcept {
  // tickFramesLeft was left alone while stopped, so the loop resumes in mid-tick and does not play
  // that tick's notes again.
  state.render.transport.state = TransportState::rolling;
}

void LocateTransport(EngineState& state, EngineHost& host, int bar, int tick) noexcept {
  Transport& transport = state.render.transport;
  // Bar 5 of a four-bar loop becomes bar 1; a bar count of 0 gives bar 0 instead of a division by
  // zero.
  transport.bar =
      state.song.barCount > 0 ? std::clamp(bar, 0, kMaxBars - 1) % state.song.barCount : 0;
  transport.tick = std::clamp(tick, 0, std::max(state.song.ticksPerBar, 1) - 1);
  uint64_t frame =
      static_cast<uint64_t>(transport.bar) * static_cast<uint64_t>(state.render.barLength);
  // Ticks may differ in length, so the ones before the target are added up one by one.
  for (int t = 0; t < transport.tick; ++t)
    frame += static_cast<uint64_t>(state.render.tickLengths[t]);
  transport.frame = frame;
  StepTick(state, host);
}

void StepTick(EngineState& state, EngineHost& host) noexcept {
  const int tick = state.render.transport.tick;
  state.render.transport.tickFramesLeft =
      state.render.tickLengths[std::clamp(tick, 0, kMaxTicksPerBar - 1)];
  if (state.song.ticksPerBeat > 0 && tick % state.song.ticksPerBeat == 0) {
    if (state.song.metronomeOn)
      TriggerVoice(state, kMetronomeSample, tick == 0 ? kBarClick : kBeatClick);
    LightBeatLamps(state, host);
    state.render.ledCountdown = kLampTicks;
  }
  state.render.ledCountdown -= 1;
  // The countdown runs on below zero, so one more lit lamp goes out on each following tick until a
  // beat sets it again.
  if (state.render.ledCountdown <= 0) DimOneLamp(host);
  PlayGridColumn(state);
  if (state.render.stutterOn && tick % kStutterTicks == 0) StutterRestart(state);
  // Arming is handled before release, so a key pressed and let go between two sixteenths still
  // starts the reverse and releases it on the same tick.
  if (state.render.reverseArmed && tick % kTicksPerSixteenth == 0) {
    state.render.reverseActive = true;
    state.render.reverseArmed = false;
  }
  if (state.render.reverseReleased && tick % kTicksPerSixteenth == 0) {
    ReverseRelease(state);
    state.render.reverseReleased = false;
  }
}

void ResetTransport(EngineState& state, EngineHost& host) noexcept {
  state.render.transport.bar = 0;
  state.render.transport.tick = 0;
  state.render.transport.frame = 0;
  StepTick(state, host);
  // Drops the block rendered before the jump; clearing the delay lines keeps its echoes out of the
  // new start. Voices and the rolling state are not reset here.
  state.render.mixBuffer.fill(0);
  state.render.delayLeft.Clear();
  state.render.delayRight.Clear();
}

}  // namespace tamboro
