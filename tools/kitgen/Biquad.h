#pragma once
// Second-order filter section (the usual audio-cookbook designs), run in double precision.
// Corner frequencies above 45 % of the rate are pulled down, so one design serves every kit rate.

namespace kitgen {

class TBiquad {
 public:
  static TBiquad LowPass(double hz, double q, double rate);
  static TBiquad HighPass(double hz, double q, double rate);
  // Constant 0 dB peak gain at hz.
  static TBiquad BandPass(double hz, double q, double rate);

  double Process(double x);

 private:
  TBiquad(double b0, double b1, double b2, double a0, double a1, double a2);
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

}  // namespace kitgen
