/*
 * Pins evaluateSweep to exact rates and volumes at chosen elapsed times, for smooth and stepped
 * sweeps and for modes it sets nothing for. Small builders derive each other's settings: base
 * fills the fields, smooth sets limits and duration, and the dip and step builders start from
 * smooth. A table then checks single instants, mostly boundaries and degenerate inputs, and a
 * second test walks through whole staircases step by step. Rates and volumes are compared as
 * floats without a tolerance, so the order of operations and the place of each rounding in the
 * schedule are part of what is tested.
 */
#include "sweep/SweepSchedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/sweep/FloatBits.h"

namespace quorvel {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Differs from kDip so that the volume alone shows whether a dip was applied.
constexpr float kLevel = 0.5f;
constexpr float kDip = 0.01f;

// level 0.5, dipLevel 0.01, dips off, not cyclic, 100 to 1000 Hz over 10 s.
SweepSettings base(SweepMode mode)
{
    // Zeroes the whole struct first, so a field that is not listed below cannot bring a random
    // value into a case.
    SweepSettings s{};
    s.waveform = 0;
    s.level = kLevel;
    s.sampleRate = 44100.0f;
    s.pan = 0.0f;
    s.mode = static_cast<std::int32_t>(mode);
    s.cyclic = 0;
    s.freqFrom = 100.0f;
    s.freqTo = 1000.0f;
    s.duration = 10.0f;
    s.dipsEnabled = 0;
    s.dipLevel = kDip;
    s.dipSpacing = 100.0f;
    s.dipWidth = 10.0f;
    s.stepByTime = 1;
    s.stepTime = 1.0f;
    s.stepFreq = 100.0f;
    return s;
}

// Leaves dips off and the step fields at their base values, which the smooth mode does not read.
SweepSettings smooth(float f0, float f1, float T, bool cyclic = false)
{
    SweepSettings s = base(SweepMode::Smooth);
    s.freqFrom = f0;
    s.freqTo = f1;
    s.duration = T;
    s.cyclic = cyclic ? 1 : 0;
    return s;
}

// A smooth sweep that holds one rate, with dips on, for testing the dip windows.
SweepSettings heldWithDips(float rate, float spacing, float width)
{
    // With equal limits the term (f1 - f0) × fraction is zero at any time, so the rate is exactly
    // the one asked for and the chosen t only has to lie before the 10 s end.
    SweepSettings s = smooth(rate, rate, 10.0f);
    s.dipsEnabled = 1;
    s.dipSpacing = spacing;
    s.dipWidth = width;
    return s;
}

// The step length is stepTime itself. A step rises by (f1 - f0) × stepTime / T: from 100 to 1000
// Hz in 10 s with 1 s steps, that is 90 Hz.
SweepSettings byTime(float f0, float f1, float T, float stepTime, bool cyclic = false)
{
    SweepSettings s = smooth(f0, f1, T, cyclic);
    s.mode = static_cast<std::int32_t>(SweepMode::Stepped);
    s.stepByTime = 1;
    s.stepTime = stepTime;
    return s;
}

// The step length follows from the frequency step: stepFreq / (f1 - f0) × T, rounded to float.
// From 100 to 1000 Hz in 9 s with 100 Hz steps it is 1 s. The stepTime left by base plays no part,
// because stepByTime is 0.
SweepSettings byFreq(float f0, float f1, float T, float stepFreq, bool cyclic = false)
{
    SweepSettings s = smooth(f0, f1, T, cyclic);
    s.mode = static_cast<std::int32_t>(SweepMode::Stepped);
    s.stepByTime = 0;
    s.stepFreq = stepFreq;
    return s;
}

// Changes a copy and returns it, which keeps a row's odd field next to the row that needs it.
template <typename F>
SweepSettings with(SweepSettings s, F change)
{
    change(s);
    return s;
}

// The initialisers are positional: finished, rate, volume, apply. Reordering the fields of
// SweepPoint would silently change what the expectations mean wherever the types still convert.
SweepPoint plays(float rate, float volume = kLevel) { return SweepPoint{false, rate, volume, true}; }
// The zeros are checked as well: a finished point has to carry rate 0 and volume 0.
const SweepPoint kFinished{true, 0.0f, 0.0f, false};
// Differs from kFinished in the first flag only: the sweep goes on, but there is nothing to pass
// to the oscillator.
const SweepPoint kSetsNothing{false, 0.0f, 0.0f, false};

// One row: the settings, the elapsed time in seconds and the complete point expected there.
struct ScheduleCase {
    std::string name;
    SweepSettings settings;
    double t;
    SweepPoint expected;
};

// Makes GoogleTest show the row's name in a failure, not the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const ScheduleCase& c) { return os << c.name; }

class ScheduleTable : public ::testing::TestWithParam<ScheduleCase> {};

// Compares all four fields in every outcome and uses expectations throughout, so one failing row
// reports each field that is wrong.
TEST_P(ScheduleTable, GivesTheRateAndVolume)
{
    const ScheduleCase& c = GetParam();
    const SweepPoint p = evaluateSweep(c.settings, c.t);
    EXPECT_EQ(p.finished, c.expected.finished);
    EXPECT_EQ(p.apply, c.expected.apply);
    EXPECT_SAME_FLOAT(p.rate, c.expected.rate);
    EXPECT_SAME_FLOAT(p.volume, c.expected.volume);
}

// Close enough to 1 that 95 Hz times it rounds to 95 as a float, yet stays about 9e-11 below 95 as
// a double. It is also below the 1 s duration of the row that uses it, so that sweep has not
// finished.
constexpr double kJustBelowOne = 1.0 - 0x1p-40;

// Smooth rows follow (f1 - f0) × frac(t / T) + f0: at 2.5 s of 10 s, 900 × 0.25 + 100 = 325 Hz.
// The fraction keeps its sign, so a cyclic duration of -10 s gives 900 × -0.25 + 100 = -125 Hz.
// Zero duration gives 0 / 0, a NaN, at t = 0, but an infinity with fraction 0, and so the start
// rate, at any later time.
std::vector<ScheduleCase> scheduleCases()
{
    return {
        // Smooth, once and cyclic, rising and falling.
        {"SmoothStart", smooth(100, 1000, 10), 0.0, plays(100)},
        {"SmoothQuarter", smooth(100, 1000, 10), 2.5, plays(325)},
        {"SmoothHalf", smooth(100, 1000, 10), 5.0, plays(550)},
        {"SmoothEndsAtDuration", smooth(100, 1000, 10), 10.0, kFinished},
        {"SmoothEndsAfterDuration", smooth(100, 1000, 10), 11.0, kFinished},
        {"SmoothCyclicRestartsAtDuration", smooth(100, 1000, 10, true), 10.0, plays(100)},
        {"SmoothCyclicSecondPeriod", smooth(100, 1000, 10, true), 12.5, plays(325)},
        {"SmoothCyclicManyPeriods", smooth(100, 1000, 10, true), 1002.5, plays(325)},
        {"SmoothCyclicFlagAnyNonZero",
         with(smooth(100, 1000, 10), [](SweepSettings& s) { s.cyclic = -3; }), 12.5,
         plays(325)},
        {"SmoothFalling", smooth(1000, 100, 10), 2.5, plays(775)},
        {"SmoothEqualLimitsHold", smooth(440, 440, 10), 3.7, plays(440)},
        {"SmoothEqualLimitsHoldLate", smooth(440, 440, 10), 9.9, plays(440)},
        // Durations that end at once, or never.
        {"ZeroDurationEndsAtOnce", smooth(100, 1000, 0), 0.0, kFinished},
        {"NegativeDurationEndsAtOnce", smooth(100, 1000, -1), 0.0, kFinished},
        {"NegativeDurationStepped", byTime(100, 1000, -1, 1), 0.0, kFinished},
        {"NaNDurationNeverEnds", smooth(100, 1000, kNaN), 1e6, plays(kNaN)},
        {"ZeroDurationCyclicAtZeroIsNaN", smooth(100, 1000, 0, true), 0.0, plays(kNaN)},
        {"ZeroDurationCyclicHoldsStart", smooth(100, 1000, 0, true), 0.5, plays(100)},
        {"NegativeDurationCyclicFallsBelowZero", smooth(100, 1000, -10, true), 2.5,
         plays(-125)},
        // Dip windows: [kS - W/2, kS + W/2) around each multiple, 0 Hz included.
        {"DipAtWindowStart", heldWithDips(95, 100, 10), 1.0, plays(95, kDip)},
        {"DipInsideWindow", heldWithDips(104, 100, 10), 1.0, plays(104, kDip)},
        {"NoDipAtWindowEnd", heldWithDips(105, 100, 10), 1.0, plays(105)},
        {"NoDipBetweenWindows", heldWithDips(50, 100, 10), 1.0, plays(50)},
        {"DipNextMultiple", heldWithDips(195, 100, 10), 1.0, plays(195, kDip)},
        {"DipAroundZeroHz", heldWithDips(4, 100, 10), 1.0, plays(4, kDip)},
        {"DipAtZeroHz", heldWithDips(0, 100, 10), 1.0, plays(0, kDip)},
        {"WidthEqualsSpacingAlwaysDips", heldWithDips(149, 100, 100), 1.0, plays(149, kDip)},
        {"WidthAboveSpacingAlwaysDips", heldWithDips(77, 100, 250), 1.0, plays(77, kDip)},
        {"ZeroSpacingNeverDips", heldWithDips(95, 0, 10), 1.0, plays(95)},
        {"NegativeWidthNoDipAboveHalfWidth", heldWithDips(10, 100, -10), 1.0, plays(10)},
        {"NegativeWidthNoDipAtHalfWidth", heldWithDips(5, 100, -10), 1.0, plays(5)},
        {"NegativeWidthDipsBelow", heldWithDips(-20, 100, -10), 1.0, plays(-20, kDip)},
        {"DipsOff",
         with(heldWithDips(95, 100, 10), [](SweepSettings& s) { s.dipsEnabled = 0; }), 1.0,
         plays(95)},
        {"DipsFlagAnyNonZero",
         with(heldWithDips(95, 100, 10), [](SweepSettings& s) { s.dipsEnabled = -1; }), 1.0,
         plays(95, kDip)},
        // The dip test uses the unrounded rate: r is just below 95, its float is 95.
        {"DipTestUsesUnroundedRate",
         with(smooth(0, 95, 1), [](SweepSettings& s) {
             // The window around 100 Hz starts at exactly 95. The double lies just below it, so
             // the level is kept; a test on the rounded float would find 95 inside the window and
             // dip.
             s.dipsEnabled = 1;
             s.dipSpacing = 100;
             s.dipWidth = 10;
         }),
         kJustBelowOne, plays(95)},
        // A sweep at 64 Hz/s across the windows [120, 136) and [-8, 8).
        {"SweepDipAtZero",
         with(smooth(0, 1024, 16), [](SweepSettings& s) {
             // At 0 Hz, adding half the width gives 8, which is below the width of 16, so the
             // window around zero already holds at the start. The numbers of these rows are sums
             // of powers of two, so no rounding blurs an edge.
             s.dipsEnabled = 1; s.dipSpacing = 128; s.dipWidth = 16; }),
         0.0, plays(0, kDip)},
        {"SweepDipJustBeforeEight",
         with(smooth(0, 1024, 16), [](SweepSettings& s) {
             // 1/1024 s before the edge at 64 Hz/s is 0.0625 Hz below 8 Hz. Shifted by 8 this is
             // 15.9375, still under 16.
             s.dipsEnabled = 1; s.dipSpacing = 128; s.dipWidth = 16; }),
         0.125 - 0x1p-10, plays(7.9375f, kDip)},
        {"SweepNoDipAtEight",
         with(smooth(0, 1024, 16), [](SweepSettings& s) {
             // Exactly 8 Hz shifts to 16, which is not less than the width: the upper edge lies
             // outside the window.
             s.dipsEnabled = 1; s.dipSpacing = 128; s.dipWidth = 16; }),
         0.125, plays(8)},
        {"SweepNoDipBeforeWindow",
         with(smooth(0, 1024, 16), [](SweepSettings& s) {
             // 119.9375 Hz shifts to 127.9375, just short of the multiple 128, so the remainder is
             // almost a full spacing and far above the width.
             s.dipsEnabled = 1; s.dipSpacing = 128; s.dipWidth = 16; }),
         1.875 - 0x1p-10, plays(119.9375f)},
        {"SweepDipEntersWindow",
         with(smooth(0, 1024, 16), [](SweepSettings& s) {
             // 120 Hz shifts to exactly 128 and the remainder drops to 0: the lower edge belongs
             // to the window.
             s.dipsEnabled = 1; s.dipSpacing = 128; s.dipWidth = 16; }),
         1.875, plays(120, kDip)},
        {"SweepDipLastInWindow",
         with(smooth(0, 1024, 16), [](SweepSettings& s) {
             // 135.9375 Hz shifts to 143.9375, which leaves 15.9375 above 128.
             s.dipsEnabled = 1; s.dipSpacing = 128; s.dipWidth = 16; }),
         2.125 - 0x1p-10, plays(135.9375f, kDip)},
        {"SweepNoDipLeavesWindow",
         with(smooth(0, 1024, 16), [](SweepSettings& s) {
             // 136 Hz leaves a remainder of 16, so the window closes here just as it did at 8 Hz.
             s.dipsEnabled = 1; s.dipSpacing = 128; s.dipWidth = 16; }),
         2.125, plays(136)},
        // Stepped by time.
        {"ByTimeFirstStep", byTime(100, 1000, 10, 1), 0.0, plays(100)},
        {"ByTimeEndOfFirstStep", byTime(100, 1000, 10, 1), 0.999, plays(100)},
        {"ByTimeSecondStep", byTime(100, 1000, 10, 1), 1.0, plays(190)},
        {"ByTimeMiddle", byTime(100, 1000, 10, 1), 5.5, plays(550)},
        {"ByTimeHighestRate", byTime(100, 1000, 10, 1), 9.99, plays(910)},
        {"ByTimeEnds", byTime(100, 1000, 10, 1), 10.0, kFinished},
        {"ByTimeNoDips",
         with(byTime(100, 1000, 10, 1), [](SweepSettings& s) {
             // The first step plays 100 Hz, which a smooth sweep would dip with this spacing and
             // width. The full level expected here shows that stepped sweeps ignore dips.
             s.dipsEnabled = 1; s.dipSpacing = 100; s.dipWidth = 10; }),
         0.5, plays(100)},
        {"ByTimeThreeSecondsFirst", byTime(100, 1000, 10, 3), 2.999, plays(100)},
        {"ByTimeThreeSecondsSecond", byTime(100, 1000, 10, 3), 3.5, plays(370)},
        {"ByTimeThreeSecondsThird", byTime(100, 1000, 10, 3), 6.5, plays(640)},
        {"ByTimeThreeSecondsShortLast", byTime(100, 1000, 10, 3), 9.5, plays(910)},
        {"ByTimeCyclicReturnsToStart", byTime(100, 1000, 10, 3, true), 10.5, plays(100)},
        {"ByTimeCyclicSecondPeriod", byTime(100, 1000, 10, 3, true), 13.5, plays(370)},
        {"ByTimeFallingSecondStep", byTime(1000, 100, 10, 1), 1.5, plays(910)},
        {"ByTimeFallingLastStep", byTime(1000, 100, 10, 1), 9.5, plays(190)},
        // Multiply, then divide: (f1 - f0) × (s ÷ T) would give 1933.40002.
        {"ByTimeMultipliesBeforeDividing", byTime(103, 12103, 15, 0.572f), 2.6,
         plays(1933.40015f)},
        {"ByTimeEqualLimitsHold", byTime(440, 440, 10, 1), 7.25, plays(440)},
        {"ByTimeZeroStepIsNaN", byTime(100, 1000, 10, 0), 2.5, plays(kNaN)},
        {"ByTimeZeroDurationCyclicIsNaN", byTime(100, 1000, 0, 1, true), 0.5, plays(kNaN)},
        {"StepFlagAnyNonZero",
         with(byFreq(100, 1000, 10, 450), [](SweepSettings& s) {
             // The two readings of the flag give different rates at 1.5 s. By time, the second 1 s
             // step plays 190 Hz; by frequency, 450 Hz steps would last 5 s and the rate would
             // still be 100 Hz.
             s.stepByTime = 7; s.stepTime = 1; }),
         1.5, plays(190)},
        // Stepped by frequency: h = 1 s, or -1 s when the range or the step falls.
        {"ByFreqFirstStep", byFreq(100, 1000, 9, 100), 0.5, plays(100)},
        {"ByFreqFifthStep", byFreq(100, 1000, 9, 100), 4.5, plays(500)},
        {"ByFreqLastStep", byFreq(100, 1000, 9, 100), 8.5, plays(900)},
        {"ByFreqEnds", byFreq(100, 1000, 9, 100), 9.0, kFinished},
        {"ByFreqFallingFirstStep", byFreq(1000, 100, 9, 100), 0.5, plays(1000)},
        {"ByFreqFallingFifthStep", byFreq(1000, 100, 9, 100), 4.5, plays(600)},
        {"ByFreqFallingLastStep", byFreq(1000, 100, 9, 100), 8.5, plays(200)},
        {"ByFreqNegativeStepFirst", byFreq(100, 1000, 9, -100), 0.5, plays(100)},
        {"ByFreqNegativeStepLast", byFreq(100, 1000, 9, -100), 8.5, plays(900)},
        {"ByFreqFallingNegativeStep", byFreq(1000, 100, 9, -100), 4.5, plays(600)},
        {"ByFreqCyclicSecondPeriod", byFreq(100, 1000, 9, 100, true), 13.5, plays(500)},
        {"ByFreqEqualLimitsIsNaN", byFreq(500, 500, 9, 100), 4.5, plays(kNaN)},
        {"ByFreqEqualLimitsZeroStepIsNaN", byFreq(500, 500, 9, 0), 4.5, plays(kNaN)},
        // h = 1/3 s rounded to float, 0.333333343: t lies between the double and the
        // float, so the step count made with the float h is still 0.
        {"ByFreqStepCountUsesFloatStep", byFreq(0, 3, 1, 1), 0.33333334, plays(0)},
        {"ByFreqSecondStepOfThird", byFreq(0, 3, 1, 1), 0.5, plays(1)},
        // The step start made with the float h; the double h would give 11218.
        {"ByFreqStepStartUsesFloatStep", byFreq(198, 12212, 1, 380), 0.93,
         plays(11217.9990234375f)},
        // Modes the schedule does not serve: the end test, then nothing to set.
        {"ConstantSetsNothing", base(SweepMode::Constant), 2.5, kSetsNothing},
        {"ConstantHonoursEndTest", base(SweepMode::Constant), 10.0, kFinished},
        {"UnknownModeSetsNothing",
         with(base(SweepMode::Smooth), [](SweepSettings& s) { s.mode = 7; }), 2.5,
         kSetsNothing},
        {"NegativeModeSetsNothing",
         with(base(SweepMode::Smooth), [](SweepSettings& s) { s.mode = -1; }), 2.5,
         kSetsNothing},
        {"UnknownModeHonoursEndTest",
         with(base(SweepMode::Smooth), [](SweepSettings& s) { s.mode = 9; }), 12.0,
         kFinished},
        {"UnknownModeCyclicNeverEnds",
         with(base(SweepMode::Smooth), [](SweepSettings& s) { s.mode = 9; s.cyclic = 1; }),
         12.0, kSetsNothing},
    };
}

// scheduleCases() supplies one test per row.
INSTANTIATE_TEST_SUITE_P(Cases, ScheduleTable, ::testing::ValuesIn(scheduleCases()),
                         [](const ::testing::TestParamInfo<ScheduleCase>& info) {
                             // The row's name is used as the test's suffix, so it must be unique
                             // and free of spaces and punctuation.
                             return info.param.name;
                         });

// Every step of a staircase, rising and falling, in both variants: the rate of step k
// is the start rate plus k steps, held from the step's first instant to its last.
TEST(SweepScheduleStaircase, EveryStepHoldsItsRate)
{
    // The expected shape is written out by hand beside the settings, so the test does not repeat
    // the schedule's own arithmetic.
    struct Staircase {
        const char* name;
        SweepSettings settings;
        // Always positive, even where the range falls and the schedule works with a negative step
        // length inside.
        double stepLength;
        float firstRate;
        // Signed: negative for a falling staircase.
        float stepHeight;
        // The number of whole steps that fit into the duration. One more would put t past the end,
        // where the sweep has finished.
        int steps;
    };
    // Height and count follow from the settings. In the 0.25 s row, 1600 × 0.25 / 4 = 100 Hz per
    // step and 4 / 0.25 = 16 steps; in the 0.5 s row, 100 / 1000 × 5 = 0.5 s per step and 5 / 0.5
    // = 10 steps.
    const Staircase staircases[] = {
        {"by time rising", byTime(100, 1000, 10, 1), 1.0, 100, 90, 10},
        {"by time falling", byTime(1000, 100, 10, 1), 1.0, 1000, -90, 10},
        {"by time 0.25 s", byTime(0, 1600, 4, 0.25f), 0.25, 0, 100, 16},
        {"by frequency rising", byFreq(100, 1000, 9, 100), 1.0, 100, 100, 9},
        {"by frequency falling", byFreq(1000, 100, 9, 100), 1.0, 1000, -100, 9},
        {"by frequency 0.5 s", byFreq(0, 1000, 5, 100), 0.5, 0, 100, 10},
    };
    for (const Staircase& sc : staircases) {
        SCOPED_TRACE(sc.name);
        for (int k = 0; k < sc.steps; ++k) {
            // These are whole numbers small enough for a float to hold exactly, so comparing
            // without a tolerance is fair.
            const float expected = sc.firstRate + sc.stepHeight * static_cast<float>(k);
            // Fractions of a step, near its start, in its middle and near its end. They keep clear
            // of the boundary itself, where rounding in t could land in the neighbouring step.
            for (double within : {0.01, 0.5, 0.99}) {
                const double t = (k + within) * sc.stepLength;
                const SweepPoint p = evaluateSweep(sc.settings, t);
                // Stops at the first finished point, since its rate of 0 would only add misleading
                // failures below. The latest time asked for, 0.99 into the last step, is still
                // before the end.
                ASSERT_FALSE(p.finished) << "t = " << t;
                EXPECT_SAME_FLOAT(p.rate, expected) << " at t = " << t;
                EXPECT_SAME_FLOAT(p.volume, kLevel);
            }
        }
    }
}

}  // namespace
}  // namespace quorvel
