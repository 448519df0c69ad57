#include "engine/Grooves.h"

#include <cmath>

#include "engine/Rounding.h"

namespace tamboro {

namespace {

constexpr int kSixteenthsPerTable = kMaxTicksPerBar / kTicksPerSixteenth;

struct DelayTimes {
  int left;
  int right;
};

// Left and right delay in sixteenths, by delayMode; any other mode acts as 5 and 5.
constexpr DelayTimes kDelayTimes[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5},
                                      {3, 5}, {5, 3}, {3, 6}, {6, 3}, {5, 2}};
constexpr DelayTimes kOtherDelayTimes = {5, 5};

}  // namespace

void BuildGrooveTable(EngineState& state) {
  state.grooves = {{
      {"Human", 0.35, "ACBCACBCACBCACBC", 5, 128, 32},
      {"Flat", 1.0, "AAAAAAAAAAAAAAAA", 0, 128, 32},
      {"Funky", 0.4, "ADCBADDBDBCAADCB", 16, 128, 32},
      {"Hiphop", 0.4, "ADCDADCBADCDADCB", 7, 128, 32},
      {"Tribal", 0.35, "ADBADCADBADCADBA", 3, 128, 32},
      {"Triphop", 0.3, "ADCBADCBADABADCB", 10, 128, 32},
      {"D&&B", 0.3, "ADABCAADBACACBAD", 0, 128, 32},
      {"6/8", 0.4, "ADCADCADCADCDDDD", 2, 96, 24},
      {"3/4", 0.4, "ACBCACBCACBCDDDD", 0, 96, 32},
      {"Fusion 7/8", 0.3, "ADCDADCBADCDADCB", 5, 112, 32},
  }};
}

void SelectGroove(EngineState& state, EngineHost& host, int index) {
  // An index from outside the table (a damaged beat file) keeps the groove in force.
  if (index < 0 || index >= kGrooveCount) return;
  const TGroove& groove = state.grooves[index];
  state.song.grooveIndex = index;
  state.song.grooveShift = groove.shift;
  state.song.ticksPerBar = groove.ticksPerBar;
  state.song.ticksPerBeat = groove.ticksPerBeat;
  ComputeTickLengths(state, host);
}

void ComputeTickLengths(EngineState& state, EngineHost& host) {
  if (state.song.tempo <= 0) return;
  DeriveTickLengths(state);
  host.RefreshDisplay(true, false);
}

void DeriveTickLengths(EngineState& state) noexcept {
  if (state.song.tempo <= 0) return;
  // The transport's tempo follows the beat's whenever that changed; one given from outside
  // (SetRealTempo) rounds to it and stays.
  double& bpm = state.render.transport.bpm;
  if (!(bpm > 0.0) || std::lround(bpm) != state.song.tempo) bpm = state.song.tempo;
  // A sixteenth lasts 60 / 4 / tempo seconds: for the beat's integer tempo the exact
  // quotient, so a tie rounds to even as it always has.
  const int64_t s =
      bpm == static_cast<double>(state.song.tempo)
          ? NearestQuotient(int64_t{state.sampleRate} * 60, int64_t{state.song.tempo} * 4)
          : std::llround(static_cast<double>(state.sampleRate) * 15.0 / bpm);
  // s / 100 × shift + s, as one exact quotient.
  const int64_t h = NearestQuotient(s * state.song.grooveShift + 100 * s, 100);
  const int32_t even = static_cast<int32_t>(NearestQuotient(h, kTicksPerSixteenth));
  const int32_t odd = static_cast<int32_t>(NearestQuotient(2 * s - h, kTicksPerSixteenth));
  for (int k = 0; k < kSixteenthsPerTable; ++k)
    for (int t = 0; t < kTicksPerSixteenth; ++t)
      state.render.tickLengths[k * kTicksPerSixteenth + t] = (k % 2 == 0) ? even : odd;
  int32_t bar = 0;
  for (int t = 0; t < state.song.ticksPerBar && t < kMaxTicksPerBar; ++t)
    bar += state.render.tickLengths[t];
  state.render.barLength = bar;
  UpdateDelayTimes(state);
}

bool SetRealTempo(EngineState& state, EngineHost& host, double bpm) {
  if (!(bpm >= kLowestRealTempo && bpm <= kHighestRealTempo)) return false;
  state.song.tempo = static_cast<int32_t>(std::lround(bpm));
  state.render.transport.bpm = bpm;
  ComputeTickLengths(state, host);
  return true;
}

void UpdateDelayTimes(EngineState& state) {
  const bool known = state.song.delayMode >= 0 && state.song.delayMode < std::ssize(kDelayTimes);
  const DelayTimes times = known ? kDelayTimes[state.song.delayMode] : kOtherDelayTimes;
  state.render.delayLeft.SetTime(state.song.tempo, times.left, state.song.delayFeedback,
                                 state.sampleRate);
  state.render.delayRight.SetTime(state.song.tempo, times.right, state.song.delayFeedback,
                                  state.sampleRate);
}

}  // namespace tamboro
