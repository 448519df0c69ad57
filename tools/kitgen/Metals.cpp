/*
 * Square waves are summed, band-passed and shaped by an envelope, one frame at a time. Oscillators
 * and filters sit outside the per-frame lambda because they must keep their state between calls.
 * The hat runs its high-pass sections after the envelope, whereas the cowbell applies its envelope
 * last.
 */
#include "Metals.h"

#include "Biquad.h"
#include "Envelope.h"
#include "Noise.h"
#include "Oscillator.h"

namespace kitgen {

TSound RenderHat(const THatParams& p, double rate) {
  // Spread start phases: squares that all switch together at t = 0 give a thud, not a tick.
  std::array<TOscillator, 6> cluster{TOscillator(rate, 0.0),  TOscillator(rate, 0.37),
                                     TOscillator(rate, 0.71), TOscillator(rate, 0.13),
                                     TOscillator(rate, 0.52), TOscillator(rate, 0.88)};
  TNoise noise(p.seed);
  TBiquad band = TBiquad::BandPass(p.bandHz, p.bandQ, rate);
  // Two sections: a steep cut keeps the cluster's low squares from thudding through.
  TBiquad lowCut = TBiquad::HighPass(p.highPassHz, 0.707, rate);
  TBiquad lowCutSteeper = TBiquad::HighPass(p.highPassHz, 0.707, rate);
  return Synthesize(p.lengthSeconds, rate, [&](double t) {
    double metal = 0;
    // All six oscillators advance on every frame, which preserves their phase offsets; dividing
    // the sum by 6 below keeps the cluster's level near that of one square.
    for (std::size_t i = 0; i < cluster.size(); ++i) metal += cluster[i].Square(p.oscHz[i]);
    const double source = metal / 6 + p.noiseLevel * noise.Next();
    const double shaped = band.Process(source) * AttackDecay(t, 0.0005, p.decaySeconds);
    return lowCutSteeper.Process(lowCut.Process(shaped));
  });
}

TSound RenderCowbell(const TCowbellParams& p, double rate) {
  TOscillator low(rate), high(rate, 0.25);
  TBiquad band = TBiquad::BandPass(p.bandHz, p.bandQ, rate);
  return Synthesize(p.lengthSeconds, rate, [&](double t) {
    const double tones = 0.5 * (low.Square(p.lowHz) + high.Square(p.highHz));
    // The two weights add up to 1, so ringLevel only shifts the balance: 0.3 means 0.7 strike and
    // 0.3 ring.
    const double envelope = (1 - p.ringLevel) * AttackDecay(t, 0.0005, p.strikeDecaySeconds) +
                            p.ringLevel * AttackDecay(t, 0.0005, p.ringDecaySeconds);
    return band.Process(tones) * envelope;
  });
}

}  // namespace kitgen
