#pragma once
// A phase accumulator that may change frequency every sample (pitch sweeps of kicks and toms).
// The square is band-limited, so the metallic sounds stay clean at low sample rates.

namespace kitgen {

class TOscillator {
 public:
  explicit TOscillator(double rate, double startPhase = 0.0);
  // Each call returns the value at the current phase, then advances by hz.
  double Sine(double hz);
  double Square(double hz);

 private:
  double Advance(double hz);
  double rate;
  double phase;  // in cycles, 0..1
};

}  // namespace kitgen
