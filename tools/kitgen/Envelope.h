#pragma once
// Amplitude and pitch shapes of the drum voices. Times are in seconds.

namespace kitgen {

// Exponential fall that reaches -60 dB after t60 seconds.
double Decay(double t, double t60);
// A linear rise over attack seconds, then Decay measured from the end of the rise; the rise keeps
// sharp onsets from clicking where the sound is meant to be soft.
double AttackDecay(double t, double attack, double t60);
// A frequency gliding exponentially from startHz to endHz with time constant tau.
double Glide(double t, double startHz, double endHz, double tau);

}  // namespace kitgen
