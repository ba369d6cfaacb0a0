#include "sweep/SweepSchedule.h"

#include <cmath>

// Every result here is fixed to the last bit: each float is widened to double, each
// operation is done in double in the order written, and a value is rounded to float
// only where noted. The library is built with -ffp-contract=off so that no product and
// sum are fused. Whole periods and steps are found by truncation toward zero.

namespace quorvel {
namespace {

// The fraction of v with the sign of v (-0 for a negative whole number, 0 of its sign
// for an infinity, NaN for NaN), as modf defines it. Written out, because not every C
// runtime's modf gives -0 for a negative whole number.
double fracPart(double v) noexcept
{
    if (std::isinf(v)) return std::copysign(0.0, v);
    return std::copysign(v - std::trunc(v), v);
}

double intPart(double v) noexcept
{
    return std::trunc(v);
}

// The rate a staircase holds at time t: the smooth rate at the start of the current
// step of length h seconds (h may be negative; truncation keeps s non-negative then).
double steppedRate(double t, double T, double f0, double f1, double h) noexcept
{
    const double u = fracPart(t / T);
    const double p = (T * u) / h;
    const double k = intPart(p);
    const double s = h * k;
    return ((f1 - f0) * s) / T + f0;
}

}  // namespace

SweepPoint evaluateSweep(const SweepSettings& settings, double elapsedSeconds) noexcept
{
    const double t = elapsedSeconds;
    const double T = settings.duration;

    // The end test comes first; equality ends the sweep, and a NaN duration never does.
    if (settings.cyclic == 0 && T <= t) return SweepPoint{true, 0.0f, 0.0f, false};

    const double f0 = settings.freqFrom;
    const double f1 = settings.freqTo;

    switch (settings.mode) {
    case static_cast<int>(SweepMode::Smooth): {
        const double u = fracPart(t / T);
        const double r = (f1 - f0) * u + f0;
        float volume = settings.level;
        if (settings.dipsEnabled != 0) {
            const double S = settings.dipSpacing;
            const double W = settings.dipWidth;
            const double x = r + W / 2.0;
            const double k = intPart(x / S);
            const double d = x - S * k;
            if (W > d) volume = settings.dipLevel;
        }
        return SweepPoint{false, static_cast<float>(r), volume, true};
    }
    case static_cast<int>(SweepMode::Stepped): {
        double h;
        if (settings.stepByTime != 0) {
            h = settings.stepTime;
        } else {
            const double stepFreq = settings.stepFreq;
            // The effective step time is rounded to float, and that float is used for
            // both the step count and the step's start.
            h = static_cast<float>((stepFreq / (f1 - f0)) * T);
        }
        const double r = steppedRate(t, T, f0, f1, h);
        return SweepPoint{false, static_cast<float>(r), settings.level, true};
    }
    default:
        // Constant and unknown modes: the schedule sets nothing.
        return SweepPoint{false, 0.0f, 0.0f, false};
    }
}

}  // namespace quorvel
