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

// Meaningful for modes Smooth and Stepped; any other mode gives the end test and
// nothing more. elapsedSeconds is 0 or more. When finished, rate and volume are 0 and
// apply is false. Results that are not a number, infinite or negative are returned as
// the arithmetic gives them; nothing is clamped here. Pure, allocation-free, callable
// from any thread.
SweepPoint evaluateSweep(const SweepSettings& settings, double elapsedSeconds) noexcept;

}  // namespace quorvel
