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

// The volume of a smooth rate r (unrounded): dipLevel inside a dip window, else level.
float smoothVolume(const SweepSettings& settings, double r) noexcept
{
    float volume = settings.level;
    if (settings.dipsEnabled != 0) {
        const double S = settings.dipSpacing;
        const double W = settings.dipWidth;
        const double x = r + W / 2.0;
        const double k = intPart(x / S);
        const double d = x - S * k;
        if (W > d) volume = settings.dipLevel;
    }
    return volume;
}

// One part in a million of a frequency, in band-index units of a 1/N-octave series.
double bandTolerance(int bandsPerOctave) noexcept
{
    return (10.0 * bandsPerOctave / 3.0) * std::log10(1.0 + 1e-6);
}

// The position of frequency f in the 1/N-octave series, in bands from 1000 Hz.
double bandPosition(double f, int bandsPerOctave) noexcept
{
    return (10.0 * bandsPerOctave / 3.0) * std::log10(f / 1000.0);
}

// The Bands mode, after its end test: the band of the current step.
SweepPoint bandsPoint(const SweepSettings& settings, const BandRange& bands, double t, int bandsPerOctave) noexcept
{
    // No band to play: the start frequency is held, as a logarithmic sweep holds it
    // when its ratio is not positive and finite. (A one-shot pass of no bands has
    // ended already.)
    if (bands.count == 0) return SweepPoint{false, settings.freqFrom, settings.level, true};
    const double h = settings.stepTime;
    // Steps passed since the start, wrapped onto the pass. A step time that is not
    // positive and finite holds the first band (a one-shot sweep has ended at once
    // unless the step time is NaN, which never ends, like a NaN duration).
    double j = 0.0;
    if (h > 0.0 && std::isfinite(h)) {
        const double steps = intPart(t / h);
        if (std::isfinite(steps)) j = std::fmod(steps, static_cast<double>(bands.count));
    }
    const int k = bands.first + bands.step * static_cast<int>(j);
    return SweepPoint{false, static_cast<float>(bandMidFrequency(k, bandsPerOctave)), settings.level, true};
}

}  // namespace

double bandMidFrequency(int k, int bandsPerOctave) noexcept
{
    return 1000.0 * std::pow(10.0, (3.0 * k) / (10.0 * bandsPerOctave));
}

BandRange bandRange(double from, double to, int bandsPerOctave) noexcept
{
    BandRange range;
    const bool usable = bandsPerOctave > 0 && from > 0.0 && to > 0.0 && std::isfinite(from) && std::isfinite(to);
    if (!usable) return range;
    const double tolerance = bandTolerance(bandsPerOctave);
    const double a = bandPosition(from, bandsPerOctave);
    const double b = bandPosition(to, bandsPerOctave);
    if (to >= from) {
        range.first = static_cast<int>(std::ceil(a - tolerance));
        range.last = static_cast<int>(std::floor(b + tolerance));
        range.step = 1;
        range.count = range.last >= range.first ? range.last - range.first + 1 : 0;
    } else {
        range.first = static_cast<int>(std::floor(a + tolerance));
        range.last = static_cast<int>(std::ceil(b - tolerance));
        range.step = -1;
        range.count = range.first >= range.last ? range.first - range.last + 1 : 0;
    }
    return range;
}

SweepPoint evaluateSweep(const SweepSettings& settings, double elapsedSeconds) noexcept
{
    return evaluateSweep(settings, elapsedSeconds, kDialogBandsPerOctave);
}

SweepPoint evaluateSweep(const SweepSettings& settings, double elapsedSeconds, int bandsPerOctave) noexcept
{
    const double t = elapsedSeconds;
    const double T = settings.duration;
    const double f0 = settings.freqFrom;
    const double f1 = settings.freqTo;

    // The Bands mode's pass lasts its bands times the step time, and the duration
    // plays no part in it; its end test comes first all the same.
    if (settings.mode == static_cast<int>(SweepMode::Bands)) {
        const BandRange bands = bandRange(f0, f1, bandsPerOctave);
        const double pass = static_cast<double>(bands.count) * static_cast<double>(settings.stepTime);
        if (settings.cyclic == 0 && pass <= t) return SweepPoint{true, 0.0f, 0.0f, false};
        return bandsPoint(settings, bands, t, bandsPerOctave);
    }

    // The end test comes first; equality ends the sweep, and a NaN duration never does.
    if (settings.cyclic == 0 && T <= t) return SweepPoint{true, 0.0f, 0.0f, false};

    switch (settings.mode) {
    case static_cast<int>(SweepMode::Smooth): {
        const double u = fracPart(t / T);
        const double r = (f1 - f0) * u + f0;
        return SweepPoint{false, static_cast<float>(r), smoothVolume(settings, r), true};
    }
    case static_cast<int>(SweepMode::Logarithmic): {
        // The same position u within the period as the linear sweep, so the same wrap
        // and the same results for a duration that is zero, negative or NaN. Where
        // freqTo/freqFrom is not positive and finite (a limit at or below 0, or not a
        // number) there is no logarithmic path between the limits: the sweep holds
        // freqFrom. The renderer and the dialog refuse such settings at the start.
        const double u = fracPart(t / T);
        const double ratio = f1 / f0;
        const double r = (ratio > 0.0 && std::isfinite(ratio)) ? f0 * std::pow(ratio, u) : f0;
        return SweepPoint{false, static_cast<float>(r), smoothVolume(settings, r), true};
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
