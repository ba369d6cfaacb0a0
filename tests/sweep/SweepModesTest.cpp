// The Logarithmic and Bands modes of the schedule: tables of elapsed time -> rate and
// volume, with the wrap of a cyclic sweep, the end of a one-shot one, downward sweeps
// and inputs that have no sensible sweep. The expected rates are the exact values of
// the formulas; they are compared to one part in ten million, since a C library's pow
// may differ from another's in the last bit of a double.
#include "sweep/SweepSchedule.h"
#include "sweep/SweepDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quorvel {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kLevel = 0.5f;
constexpr float kDip = 0.01f;

SweepSettings settings(SweepMode mode, float f0, float f1, bool cyclic)
{
    SweepSettings s{};
    s.level = kLevel;
    s.sampleRate = 48000.0f;
    s.mode = static_cast<std::int32_t>(mode);
    s.cyclic = cyclic ? 1 : 0;
    s.freqFrom = f0;
    s.freqTo = f1;
    s.duration = 10.0f;
    s.dipLevel = kDip;
    s.dipSpacing = 100.0f;
    s.dipWidth = 10.0f;
    s.stepByTime = 1;
    s.stepTime = 0.5f;
    s.stepFreq = 100.0f;
    return s;
}

SweepSettings logSweep(float f0, float f1, float T, bool cyclic = false)
{
    SweepSettings s = settings(SweepMode::Logarithmic, f0, f1, cyclic);
    s.duration = T;
    return s;
}

SweepSettings bands(float f0, float f1, float stepTime, bool cyclic = false)
{
    SweepSettings s = settings(SweepMode::Bands, f0, f1, cyclic);
    s.stepTime = stepTime;
    return s;
}

template <typename F>
SweepSettings with(SweepSettings s, F change)
{
    change(s);
    return s;
}

struct Expected {
    bool finished;
    double rate;
    float volume;
};
Expected plays(double rate, float volume = kLevel) { return {false, rate, volume}; }
const Expected kFinished{true, 0.0, 0.0f};

struct ModeCase {
    std::string name;
    SweepSettings settings;
    double t;
    int bandsPerOctave;
    Expected expected;
};

std::ostream& operator<<(std::ostream& os, const ModeCase& c) { return os << c.name; }

class ModeTable : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeTable, GivesTheRateAndVolume)
{
    const ModeCase& c = GetParam();
    const SweepPoint p = evaluateSweep(c.settings, c.t, c.bandsPerOctave);
    ASSERT_EQ(p.finished, c.expected.finished);
    if (c.expected.finished) {
        EXPECT_FALSE(p.apply);
        return;
    }
    EXPECT_TRUE(p.apply);
    if (std::isnan(c.expected.rate)) {
        EXPECT_TRUE(std::isnan(p.rate)) << p.rate;
    } else {
        EXPECT_NEAR(p.rate, c.expected.rate, std::abs(c.expected.rate) * 1e-7 + 1e-30) << c.name;
    }
    EXPECT_EQ(p.volume, c.expected.volume);
}

// 100 · 10^(1/4), 100 · 10^(1/2), 1000 · 10^(-1/4): a quarter and half of a decade.
constexpr double kLogQuarter = 177.82794100389228;
constexpr double kLogHalf = 316.22776601683793;
constexpr double kLogDownQuarter = 562.34132519034907;
// Third-octave mid-frequencies: 1000 · 10^(k/10).
constexpr double kThird1 = 1258.9254117941673;
constexpr double kThirdMinus15 = 31.622776601683793;  // nominally "31.5"

std::vector<ModeCase> logCases()
{
    return {
        {"LogStartsAtTheStart", logSweep(100, 1000, 10), 0.0, 3, plays(100)},
        {"LogQuarter", logSweep(100, 1000, 10), 2.5, 3, plays(kLogQuarter)},
        {"LogHalfIsTheGeometricMean", logSweep(100, 1000, 10), 5.0, 3, plays(kLogHalf)},
        {"LogJustBeforeTheEnd", logSweep(100, 1000, 10), 9.999999, 3, plays(999.99977)},
        {"LogOnceEndsAtDuration", logSweep(100, 1000, 10), 10.0, 3, kFinished},
        {"LogOnceEndsAfterDuration", logSweep(100, 1000, 10), 30.0, 3, kFinished},
        {"LogCyclicWrapsToTheStart", logSweep(100, 1000, 10, true), 10.0, 3, plays(100)},
        {"LogCyclicSecondPeriod", logSweep(100, 1000, 10, true), 12.5, 3, plays(kLogQuarter)},
        {"LogCyclicManyPeriods", logSweep(100, 1000, 10, true), 1002.5, 3, plays(kLogQuarter)},
        {"LogDownward", logSweep(1000, 100, 10), 2.5, 3, plays(kLogDownQuarter)},
        {"LogDownwardHalf", logSweep(1000, 100, 10), 5.0, 3, plays(kLogHalf)},
        {"LogEqualLimitsHold", logSweep(440, 440, 10), 3.7, 3, plays(440)},
        // The duration is handled as in the linear sweep.
        {"LogZeroDurationEndsAtOnce", logSweep(100, 1000, 0), 0.0, 3, kFinished},
        {"LogNegativeDurationEndsAtOnce", logSweep(100, 1000, -1), 0.0, 3, kFinished},
        {"LogNaNDurationNeverEnds", logSweep(100, 1000, kNaN), 1e6, 3, plays(kNaN)},
        {"LogZeroDurationCyclicHoldsStart", logSweep(100, 1000, 0, true), 0.5, 3, plays(100)},
        {"LogZeroDurationCyclicAtZeroIsNaN", logSweep(100, 1000, 0, true), 0.0, 3, plays(kNaN)},
        {"LogNegativeDurationCyclicRunsBack", logSweep(100, 1000, -10, true), 2.5, 3,
         plays(100.0 / std::pow(10.0, 0.25))},
        // A ratio that is not positive and finite holds the start.
        {"LogZeroStartHolds", logSweep(0, 1000, 10), 5.0, 3, plays(0)},
        {"LogNegativeStartHolds", logSweep(-100, 1000, 10), 5.0, 3, plays(-100)},
        {"LogNegativeEndHolds", logSweep(100, -1000, 10), 5.0, 3, plays(100)},
        {"LogZeroEndHolds", logSweep(100, 0, 10), 5.0, 3, plays(100)},
        {"LogNaNEndHolds", logSweep(100, kNaN, 10), 5.0, 3, plays(100)},
        {"LogNaNStartIsNaN", logSweep(kNaN, 1000, 10), 5.0, 3, plays(kNaN)},
        // Dips as in the linear sweep: 100 Hz lies in the window 95..105 of 100 Hz
        // multiples, 316.2 Hz does not.
        {"LogDipAtTheStart", with(logSweep(100, 1000, 10), [](SweepSettings& s) { s.dipsEnabled = 1; }),
         0.0, 3, plays(100, kDip)},
        {"LogNoDipBetweenWindows", with(logSweep(100, 1000, 10), [](SweepSettings& s) { s.dipsEnabled = 1; }),
         5.0, 3, plays(kLogHalf)},
        {"LogDipsOffKeepTheLevel", logSweep(100, 1000, 10), 0.0, 3, plays(100)},
    };
}

std::vector<ModeCase> bandCases()
{
    // 900 to 1300 Hz in thirds holds the bands 1000 and 1258.9 Hz: a pass of 2 × 0.5 s.
    return {
        {"BandsFirstStep", bands(900, 1300, 0.5f), 0.0, 3, plays(1000)},
        {"BandsFirstStepLate", bands(900, 1300, 0.5f), 0.49, 3, plays(1000)},
        {"BandsSecondStep", bands(900, 1300, 0.5f), 0.75, 3, plays(kThird1)},
        {"BandsLastStepJustBeforeTheEnd", bands(900, 1300, 0.5f), 0.999, 3, plays(kThird1)},
        {"BandsOnceEndsAfterItsBands", bands(900, 1300, 0.5f), 1.0, 3, kFinished},
        {"BandsCyclicWraps", bands(900, 1300, 0.5f, true), 1.25, 3, plays(1000)},
        {"BandsCyclicSecondPassSecondStep", bands(900, 1300, 0.5f, true), 1.75, 3, plays(kThird1)},
        {"BandsCyclicManyPasses", bands(900, 1300, 0.5f, true), 1000.25, 3, plays(1000)},
        // The duration plays no part: zero, or shorter than the pass, ends nothing.
        {"BandsIgnoreTheDuration", with(bands(900, 1300, 0.5f), [](SweepSettings& s) { s.duration = 0; }),
         0.75, 3, plays(kThird1)},
        {"BandsIgnoreANaNDuration", with(bands(900, 1300, 0.5f), [](SweepSettings& s) { s.duration = kNaN; }),
         1.0, 3, kFinished},
        {"BandsDownward", bands(1300, 900, 0.5f), 0.25, 3, plays(kThird1)},
        {"BandsDownwardSecondStep", bands(1300, 900, 0.5f), 0.75, 3, plays(1000)},
        {"BandsDownwardEnds", bands(1300, 900, 0.5f), 1.0, 3, kFinished},
        // The limits themselves count when they are mid-frequencies, to a float's
        // precision: 1258.92541179 is stored as 1258.92541504, just above the band.
        {"BandsStartOnABand", bands(1000, 1100, 0.5f), 0.25, 3, plays(1000)},
        {"BandsStartOnABandOnceHasOneStep", bands(1000, 1100, 0.5f), 0.5, 3, kFinished},
        {"BandsStartJustAboveABand", bands(1001, 1300, 0.5f), 0.25, 3, plays(kThird1)},
        {"BandsStartTypedToFloatPrecision", bands(1258.9254117941673f, 1500, 0.5f), 0.25, 3, plays(kThird1)},
        {"BandsNominalLabelIsNotTheBand", bands(31.5f, 35, 0.5f), 0.25, 3, plays(kThirdMinus15)},
        {"BandsEqualLimitsOnABand", bands(1000, 1000, 0.5f), 0.25, 3, plays(1000)},
        // Other band counts per octave.
        {"OctavesFourthStep", bands(100, 1000, 0.5f), 1.75, 1, plays(1000)},
        {"OctavesSecondStep", bands(100, 1000, 0.5f), 0.6, 1, plays(251.18864315095797)},
        {"OctavesFirstStep", bands(100, 1000, 0.5f), 0.1, 1, plays(125.89254117941672)},
        {"TwentyFourthsFourthStep", bands(1000, 1100, 0.5f), 1.6, 24, plays(1090.1844923851276)},
        {"TwentyFourthsEnd", bands(1000, 1100, 0.5f), 2.0, 24, kFinished},
        {"HalvesDownward", bands(1000, 100, 0.5f), 1.1, 2, plays(501.18723362727224)},
        // No band in the range: a one-shot pass of no bands ends at once; a cyclic one
        // holds the start.
        {"BandsNoneInRangeOnceEnds", bands(1010, 1100, 0.5f), 0.0, 3, kFinished},
        {"BandsNoneInRangeCyclicHoldsStart", bands(1010, 1100, 0.5f, true), 3.0, 3, plays(1010)},
        {"BandsZeroStartOnceEnds", bands(0, 1000, 0.5f), 0.0, 3, kFinished},
        {"BandsNegativeStartCyclicHolds", bands(-5, 1000, 0.5f, true), 0.7, 3, plays(-5)},
        {"BandsNaNEndCyclicHoldsStart", bands(900, kNaN, 0.5f, true), 0.7, 3, plays(900)},
        {"BandsNoBandsPerOctaveHoldsStart", bands(900, 1300, 0.5f, true), 0.7, 0, plays(900)},
        // Step times that are not positive and finite.
        {"BandsZeroStepTimeOnceEnds", bands(900, 1300, 0.0f), 0.0, 3, kFinished},
        {"BandsNegativeStepTimeOnceEnds", bands(900, 1300, -0.5f), 0.0, 3, kFinished},
        {"BandsZeroStepTimeCyclicHoldsFirst", bands(900, 1300, 0.0f, true), 0.7, 3, plays(1000)},
        {"BandsNaNStepTimeNeverEnds", bands(900, 1300, kNaN), 1e6, 3, plays(1000)},
        // A staircase has no dips.
        {"BandsHaveNoDips",
         with(bands(900, 1300, 0.5f), [](SweepSettings& s) { s.dipsEnabled = 1; s.dipSpacing = 1000; }),
         0.25, 3, plays(1000)},
    };
}

std::vector<ModeCase> allCases()
{
    std::vector<ModeCase> all = logCases();
    for (ModeCase& c : bandCases()) all.push_back(c);
    return all;
}

INSTANTIATE_TEST_SUITE_P(Cases, ModeTable, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

TEST(SweepModes, DialogFormPlaysThirds)
{
    const SweepSettings s = bands(900, 1300, 0.5f);
    EXPECT_EQ(evaluateSweep(s, 0.75).rate, evaluateSweep(s, 0.75, kDialogBandsPerOctave).rate);
    EXPECT_EQ(kDialogBandsPerOctave, 3);
}

// The third-octave series from 20 Hz to 20 kHz: 25.1 Hz (19.95 Hz lies below the
// start) up to 19952.6 Hz, each band 10^(1/10) above the one before.
TEST(SweepModes, ThirdOctaveRangeOfTheAudibleBand)
{
    const BandRange r = bandRange(20.0, 20000.0, 3);
    EXPECT_EQ(r.first, -16);
    EXPECT_EQ(r.last, 13);
    EXPECT_EQ(r.count, 30);
    EXPECT_EQ(r.step, 1);
    EXPECT_NEAR(bandMidFrequency(r.first, 3), 25.118864315095795, 1e-9);
    EXPECT_NEAR(bandMidFrequency(r.last, 3), 19952.623149688792, 1e-7);
    const BandRange down = bandRange(20000.0, 20.0, 3);
    EXPECT_EQ(down.first, 13);
    EXPECT_EQ(down.last, -16);
    EXPECT_EQ(down.count, 30);
    EXPECT_EQ(down.step, -1);
}

// The rate a sweep starts on, before the schedule is first asked: the start frequency,
// except for band steps, which start on their first band and never play the limits.
TEST(SweepStartRate, IsTheFirstBandForBandStepsAndTheStartFrequencyOtherwise) {
    struct Case {
        const char* name;
        SweepMode mode;
        float f0, f1;
        int bandsPerOctave;
        double rate;
    };
    const Case cases[] = {
        {"smooth", SweepMode::Smooth, 100.0f, 1000.0f, 3, 100.0},
        {"logarithmic", SweepMode::Logarithmic, 100.0f, 1000.0f, 3, 100.0},
        {"constant", SweepMode::Constant, 997.0f, 1000.0f, 3, 997.0},
        {"octave bands upward", SweepMode::Bands, 100.0f, 1000.0f, 1, 1000.0 * std::pow(10.0, -0.9)},
        {"third-octave bands upward", SweepMode::Bands, 19.9f, 20000.0f, 3, 1000.0 * std::pow(10.0, -1.7)},
        {"third-octave bands downward", SweepMode::Bands, 1000.0f, 500.0f, 3, 1000.0},
        {"twelfths downward", SweepMode::Bands, 990.0f, 500.0f, 12, 1000.0 * std::pow(10.0, -0.025)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SweepSettings s = settings(c.mode, c.f0, c.f1, true);
        EXPECT_NEAR(sweepStartRate(s, c.bandsPerOctave), c.rate, c.rate * 1e-6);
    }
}

}  // namespace
}  // namespace quorvel
