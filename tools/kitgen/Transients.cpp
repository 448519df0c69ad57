/*
 * Each sound mixes or shapes filtered noise under very short envelopes, with sine modes added for
 * the stick and the click. The generators and filters live outside the per-frame lambda and keep
 * their state across frames. The clap differs in that one continuous noise stream is gated by
 * several overlapping envelopes.
 */
#include "Transients.h"

#include <algorithm>

#include "Biquad.h"
#include "Envelope.h"
#include "Noise.h"
#include "Oscillator.h"

namespace kitgen {

TSound RenderClap(const TClapParams& p, double rate) {
  TNoise noise(p.seed);
  TBiquad band = TBiquad::BandPass(p.bandHz, p.bandQ, rate);
  // Uneven gaps: evenly spaced bursts sound like a buzz, not like hands.
  constexpr std::array<double, 4> kJitter{1.0, 1.25, 0.8, 1.1};
  return Synthesize(p.lengthSeconds, rate, [&](double t) {
    double envelope = 0;
    double start = 0;
    for (int b = 0; b < p.bursts; ++b) {
      const bool last = b == p.bursts - 1;
      // Taking the maximum rather than the sum stops overlapping bursts from piling up in level.
      // Times are negative for bursts that have not begun. With spacingSeconds 0.01 the first four
      // start at 0, 0.01, 0.0225 and 0.0305 s.
      envelope = std::max(envelope, AttackDecay(t - start, 0.0003,
                                                last ? p.tailDecaySeconds : p.burstDecaySeconds));
      start += p.spacingSeconds * kJitter[b % kJitter.size()];
    }
    return band.Process(noise.Next()) * envelope;
  });
}

TSound RenderSideStick(const TStickParams& p, double rate) {
  std::array<TOscillator, 3> modes{TOscillator(rate), TOscillator(rate), TOscillator(rate)};
  TNoise noise(p.seed);
  TBiquad crack = TBiquad::BandPass(p.noiseHz, 1.2, rate);
  // The cutoff lies below the first mode, for example at 280 Hz for a 400 Hz mode.
  TBiquad lowCut = TBiquad::HighPass(p.modeHz[0] * 0.7, 0.707, rate);
  return Synthesize(p.lengthSeconds, rate, [&](double t) {
    double body = 0;
    for (std::size_t m = 0; m < modes.size(); ++m) {
      // The second mode gets half the level and decay time of the first, the third a third of
      // both.
      body += modes[m].Sine(p.modeHz[m]) * Decay(t, p.decaySeconds / (m + 1)) / (m + 1);
    }
    const double click = p.noiseLevel * crack.Process(noise.Next()) * Decay(t, 0.015);
    return lowCut.Process(body + click);
  });
}

TSound RenderClick(const TClickParams& p, double rate) {
  TOscillator tone(rate), overtone(rate);
  TNoise noise(p.seed);
  TBiquad air = TBiquad::HighPass(p.hz * 2, 0.707, rate);
  return Synthesize(p.lengthSeconds, rate, [&](double t) {
    const double pitched = tone.Sine(p.hz) + 0.35 * overtone.Sine(p.hz * 2.76);
    return pitched * AttackDecay(t, 0.0002, p.decaySeconds) +
           0.5 * air.Process(noise.Next()) * Decay(t, 0.004);
  });
}

}  // namespace kitgen
