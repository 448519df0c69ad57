/*
 * Each renderer sets up its oscillators, noise and filters once, then hands Synthesize a lambda
 * that captures them by reference and computes one frame. Phase and filter history therefore carry
 * over from frame to frame, and the lambda has to run exactly once a frame, in time order. Levels
 * and envelopes are plain multipliers on top of that running state.
 */
#include "Membranes.h"

#include <cmath>

#include "Biquad.h"
#include "Envelope.h"
#include "Noise.h"
#include "Oscillator.h"

namespace kitgen {
namespace {

// Ratios of the first modes of an ideal circular membrane to its fundamental.
constexpr std::array<double, 3> kMembraneModes{1.593, 2.135, 2.295};

double Saturate(double x, double drive) {
  // Dividing by tanh(drive) keeps an input of 1 at 1: with drive 2, 0.5 becomes about 0.79 while 1
  // stays 1. Zero drive must bypass this, as it would divide 0 by 0.
  return drive <= 0 ? x : std::tanh(drive * x) / std::tanh(drive);
}

}  // namespace

TSound RenderKick(const TKickParams& p, double rate) {
  TOscillator body(rate);
  TNoise noise(p.seed);
  TBiquad clickBand = TBiquad::BandPass(p.clickHz, 0.8, rate);
  return Synthesize(p.lengthSeconds, rate, [&](double t) {
    const double hz = Glide(t, p.startHz, p.endHz, p.sweepSeconds);
    // Saturating before the decay keeps the waveform equally rounded as it fades; the other way
    // round, the tail would turn into a clean sine.
    const double tone = Saturate(body.Sine(hz), p.drive) * Decay(t, p.decaySeconds);
    const double click = clickBand.Process(noise.Next()) * Decay(t, 0.012);
    return tone + p.clickLevel * click;
  });
}

TSound RenderSnare(const TSnareParams& p, double rate) {
  TOscillator low(rate), high(rate);
  TNoise noise(p.seed);
  TBiquad lowCut = TBiquad::HighPass(p.noiseLowHz, 0.707, rate);
  TBiquad highCut = TBiquad::LowPass(p.noiseHighHz, 0.707, rate);
  return Synthesize(p.lengthSeconds, rate, [&](double t) {
    const double bend = Glide(t, p.bendRatio, 1.0, 0.02 / 3);  // 95 % settled after 20 ms
    // Both modes share one bend, so their interval holds while the pitch settles.
    const double tone = 0.6 * low.Sine(p.toneHz[0] * bend) + 0.4 * high.Sine(p.toneHz[1] * bend);
    const double wires = highCut.Process(lowCut.Process(noise.Next()));
    return p.toneLevel * tone * Decay(t, p.toneDecaySeconds) +
           p.noiseLevel * wires * AttackDecay(t, 0.0015, p.noiseDecaySeconds);
  });
}

TSound RenderTom(const TTomParams& p, double rate) {
  TOscillator fundamental(rate);
  // TOscillator has no default constructor, so a ratio added to kMembraneModes needs another
  // initializer here.
  std::array<TOscillator, kMembraneModes.size()> modes{TOscillator(rate), TOscillator(rate),
                                                       TOscillator(rate)};
  TNoise noise(p.seed);
  TBiquad stickBand = TBiquad::BandPass(p.hz * 8, 1.0, rate);
  return Synthesize(p.lengthSeconds, rate, [&](double t) {
    const double hz = p.hz * Glide(t, p.bendRatio, 1.0, p.bendSeconds);
    double value = fundamental.Sine(hz) * Decay(t, p.decaySeconds);
    // With decaySeconds 0.4 the overtones get 0.2, 0.133 and 0.1 s, at full, half and a third of
    // overtoneLevel.
    for (std::size_t m = 0; m < modes.size(); ++m) {
      // Higher modes die sooner, which is what makes a struck skin sound struck.
      value += p.overtoneLevel / (m + 1) * modes[m].Sine(hz * kMembraneModes[m]) *
               Decay(t, p.decaySeconds / (m + 2));
    }
    return value + p.noiseLevel * stickBand.Process(noise.Next()) * Decay(t, 0.03);
  });
}

}  // namespace kitgen
