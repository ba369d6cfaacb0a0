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
};

// Meaningful for modes Smooth and Stepped. elapsedSeconds is 0 or more.
SweepPoint evaluateSweep(const SweepSettings& settings, double elapsedSeconds) noexcept;

}  // namespace quorvel
