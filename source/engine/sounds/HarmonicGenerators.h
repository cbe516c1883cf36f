// The harmonic generators that describe the catalogue's waveforms: amplitude of harmonic n.
#pragma once

namespace Zarv
{
// Amplitude of harmonic n (1..256) for the parameters (p, p2). The sign matters: harmonic
// waveforms take it as their sine coefficient. Every generator is a pure function.
using HarmonicGenerator = double (*) (int n, float p, float p2);

// Classic shapes by number p (truncated): 1 saw, 2 ramp, 3 soft ramp, 4 peak ramp, 5 square,
// 6 triangle, 7 peak, 8 octava, 9 cluster 1, 10 cluster 2; any other number a lone fundamental.
double shapeHarmonics (int n, float p, float p2);
// sin(pi n p) / n. A pulse of duty p; the catalogue builds pulses with their own phases.
double pulseHarmonics (int n, float p, float p2);
double powerAll (int n, float p, float p2); // 1 / n^p
double powerOdd (int n, float p, float p2); // 1 / n^p on odd harmonics only
double evenOnly (int n, float p, float p2); // the fundamental and 1 / n on even harmonics
double organ (int n, float p, float p2);    // drawbars 8' 4' 2', with p > 0 also 2 2/3', 1 1/3', 1'
double formant (int n, float p, float p2);  // a band around harmonic p over a fundamental
double resonant (int n, float p, float p2); // a narrow peak at harmonic p over a 1/n slope
double vowel (int n, float p, float p2);    // two formants at harmonics p and p2 over a fundamental

double whiteNoise (int n, float p, float p2);
double pinkNoise (int n, float p, float p2);
double brownNoise (int n, float p, float p2);
double rumbleNoise (int n, float p, float p2);
double brightNoise (int n, float p, float p2);
double breathNoise (int n, float p, float p2);
double bandNoise (int n, float p, float p2); // a band p octaves above the fundamental, p2 octaves wide
double gritNoise (int n, float p, float p2); // about three harmonics in ten, picked by a fixed hash

} // namespace Zarv
