// The sweep schedule: settings and elapsed time in, oscillator rate and channel
// volume out. A pure function, exact to the last bit; it touches no audio, no
// thread and no clock.
#pragma once

#include "SweepSettings.h"

namespace quorvel {

struct SweepPoint {
    bool finished;  // the sweep is over; rate and volume are not computed
    float rate;     // Hz
    float volume;   // level, or dipLevel inside a dip
    // rate and volume are values to set. False only on a pass that is not finished in
    // a mode the schedule does not serve (neither Smooth nor Stepped): the caller then
    // sets nothing on that pass but keeps polling, so the end test is still honoured.
    bool apply = true;
};

// Meaningful for modes Smooth, Stepped, Logarithmic and Bands; any other mode gives
// the end test and nothing more. elapsedSeconds is 0 or more. When finished, rate and
// volume are 0 and apply is false. Results that are not a number, infinite or negative
// are returned as the arithmetic gives them; nothing is clamped here. Pure,
// allocation-free, callable from any thread. The Bands mode plays bandsPerOctave bands
// to the octave; the first form plays the dialog's thirds.
SweepPoint evaluateSweep(const SweepSettings& settings, double elapsedSeconds) noexcept;
SweepPoint evaluateSweep(const SweepSettings& settings, double elapsedSeconds, int bandsPerOctave) noexcept;

// The exact mid-frequency of band k of a 1/N-octave series: 1000 · 10^(3k/(10N)) Hz
// (band 0 is 1000 Hz; for thirds, band -15 is 31.62 Hz, nominally "31.5").
double bandMidFrequency(int k, int bandsPerOctave) noexcept;

// The bands a Bands sweep from `from` to `to` Hz plays: from the first band at or
// above `from` to the last at or below `to`, or, when `to` is lower, from the first at
// or below `from` down to the last at or above `to`. "At" allows one part in a million,
// so that a mid-frequency typed to a float's precision counts as that band. count is 0
// when no band lies in the range, when a limit is not positive and finite, or when
// bandsPerOctave is not positive; step is +1 upwards, -1 downwards.
struct BandRange {
    int first = 0;  // band index of the first step
    int last = 0;   // band index of the last step
    int count = 0;  // steps in one pass
    int step = 1;
};
BandRange bandRange(double from, double to, int bandsPerOctave) noexcept;

}  // namespace quorvel
