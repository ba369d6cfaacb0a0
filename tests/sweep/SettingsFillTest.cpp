/*
 * Checks that fillSweepSettings turns raw control states into the numbers a sweep runs on. Each
 * case starts from blankControls, changes only the texts, indexes or flags under test, calls the
 * function and compares the returned SweepSettings. Texts are tested three ways: with no number in
 * them, with a different number in each field, and one field at a time through a table of awkward
 * inputs. Level and dipLevel come out divided by 100 and stepTime by 1000, while the other numbers
 * come out as read. The tests share no mutable state, so they can run in any order.
 */
#include "sweep/SettingsFill.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tests/sweep/FloatBits.h"

namespace quorvel {
namespace {

// Every text empty, every box clear, the step radio present and clear.
ControlStates blankControls()
{
    // The texts need no assignment, because a std::string member starts empty. The indexes and
    // flags are written out so that no case leans on a default of ControlStates.
    ControlStates c;
    c.waveformIndex = 0;
    c.modeIndex = 0;
    c.cyclicChecked = false;
    c.dipsChecked = false;
    // A radio that exists but is clear means stepping by frequency, so a blank start gives
    // stepByTime 0. With false here it would give 1.
    c.stepByTimeExists = true;
    c.stepByTimeChecked = false;
    return c;
}

// The expected values are fallbacks after scaling: 50 / 100 for level, 25 / 100 for dipLevel and
// 200 / 1000 for stepTime.
TEST(FillSweepSettings, TextsWithoutANumberGiveTheScaledFallbacks)
{
    // A sign or a point without a digit is not a number, and neither is "inf", although strtof
    // would accept that word and return infinity.
    for (const char* text : {"", "abc", "-", " . ", "inf"}) {
        SCOPED_TRACE(std::string("every text \"") + text + '"');
        ControlStates c = blankControls();
        // The list holds addresses, so the loop writes into c itself and all eleven texts are
        // replaced before the single call.
        for (std::string* field : {&c.level, &c.sampleRate, &c.pan, &c.freqFrom, &c.freqTo,
                                   &c.duration, &c.dipLevel, &c.dipSpacing, &c.dipWidth,
                                   &c.stepTime, &c.stepFreq}) {
            *field = text;
        }
        const SweepSettings s = fillSweepSettings(c);
        EXPECT_SAME_FLOAT(s.level, 0.5f);
        EXPECT_SAME_FLOAT(s.sampleRate, 44100.0f);
        EXPECT_SAME_FLOAT(s.pan, 0.0f);
        EXPECT_SAME_FLOAT(s.freqFrom, 1.0f);
        EXPECT_SAME_FLOAT(s.freqTo, 22000.0f);
        EXPECT_SAME_FLOAT(s.duration, 10.0f);
        EXPECT_SAME_FLOAT(s.dipLevel, 0.25f);
        EXPECT_SAME_FLOAT(s.dipSpacing, 4000.0f);
        EXPECT_SAME_FLOAT(s.dipWidth, 4000.0f);
        EXPECT_SAME_FLOAT(s.stepTime, 0.2f);
        EXPECT_SAME_FLOAT(s.stepFreq, 2000.0f);
    }
}

// Each text lands in its own field, unscaled unless the field is scaled.
TEST(FillSweepSettings, EachTextReachesItsOwnField)
{
    ControlStates c = blankControls();
    // The eleven numbers all differ, so two fields exchanged by mistake cannot cancel out. The
    // scaled fields get 11, 12 and 13, which must arrive as 0.11, 0.12 and 0.013.
    c.level = "11";
    c.sampleRate = "22050";
    c.pan = "-0.5";
    c.freqFrom = "101";
    c.freqTo = "102";
    c.duration = "103";
    c.dipLevel = "12";
    c.dipSpacing = "104";
    c.dipWidth = "105";
    c.stepTime = "13";
    c.stepFreq = "106";
    const SweepSettings s = fillSweepSettings(c);
    EXPECT_SAME_FLOAT(s.level, 0.11f);
    EXPECT_SAME_FLOAT(s.sampleRate, 22050.0f);
    EXPECT_SAME_FLOAT(s.pan, -0.5f);
    EXPECT_SAME_FLOAT(s.freqFrom, 101.0f);
    EXPECT_SAME_FLOAT(s.freqTo, 102.0f);
    EXPECT_SAME_FLOAT(s.duration, 103.0f);
    EXPECT_SAME_FLOAT(s.dipLevel, 0.12f);
    EXPECT_SAME_FLOAT(s.dipSpacing, 104.0f);
    EXPECT_SAME_FLOAT(s.dipWidth, 105.0f);
    EXPECT_SAME_FLOAT(s.stepTime, 0.013f);
    EXPECT_SAME_FLOAT(s.stepFreq, 106.0f);
}

// One row of the table: which text to fill, which result to read, what is typed and what must come
// out.
struct FieldCase {
    const char* name;
    // Pointers to members let one test body serve each field. The text and field of a row must
    // name the same setting, because nothing else ties them together.
    std::string ControlStates::*text;
    float SweepSettings::*field;
    const char* typed;
    float expected;
};

// GoogleTest prints a failing parameter through this operator; without it the report would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const FieldCase& c)
{
    return os << c.name << " \"" << c.typed << '"';
}

class FillFieldTable : public ::testing::TestWithParam<FieldCase> {};

// Reading stops at the first character that does not fit: "75 %" gives 75 and then 0.75, and "1,5"
// as a stepTime gives 1 and then 0.001. A typed "0" stays 0 and does not bring in the fallback.
// Nothing is clamped, so level "150" gives 1.5. The row "1e39" fixes the order: the number becomes
// a float first and overflows to infinity, whereas dividing first would leave 1e37, which fits.
TEST_P(FillFieldTable, StoresTheNumberReadThenScales)
{
    const FieldCase& fc = GetParam();
    ControlStates c = blankControls();
    // The other ten texts stay empty and take their fallbacks, which this test does not look at.
    c.*fc.text = fc.typed;
    const SweepSettings s = fillSweepSettings(c);
    EXPECT_SAME_FLOAT(s.*fc.field, fc.expected);
}

// Division, not multiplication by a reciprocal: 2.5 × 0.01f would give 0.0249999985
// and 2.5 × 0.001f 0.00250000018.
const FieldCase kFieldCases[] = {
    {"level", &ControlStates::level, &SweepSettings::level, "80.0", 0.8f},
    {"level", &ControlStates::level, &SweepSettings::level, "75 %", 0.75f},
    {"level", &ControlStates::level, &SweepSettings::level, "2.5", 0.025f},
    {"level", &ControlStates::level, &SweepSettings::level, "150", 1.5f},
    {"level", &ControlStates::level, &SweepSettings::level, "-10", -0.1f},
    {"level", &ControlStates::level, &SweepSettings::level, "1e39", std::numeric_limits<float>::infinity()},
    {"dipLevel", &ControlStates::dipLevel, &SweepSettings::dipLevel, "1", 0.01f},
    {"dipLevel", &ControlStates::dipLevel, &SweepSettings::dipLevel, "4.5", 0.045f},
    {"stepTime", &ControlStates::stepTime, &SweepSettings::stepTime, "150", 0.15f},
    {"stepTime", &ControlStates::stepTime, &SweepSettings::stepTime, "2.5", 0.0025f},
    {"stepTime", &ControlStates::stepTime, &SweepSettings::stepTime, "0", 0.0f},
    {"stepTime", &ControlStates::stepTime, &SweepSettings::stepTime, "1,5", 0.001f},
    {"freqFrom", &ControlStates::freqFrom, &SweepSettings::freqFrom, "-20", -20.0f},
    {"freqTo", &ControlStates::freqTo, &SweepSettings::freqTo, " 2e3", 2000.0f},
    {"duration", &ControlStates::duration, &SweepSettings::duration, "0", 0.0f},
    {"duration", &ControlStates::duration, &SweepSettings::duration, ".5", 0.5f},
    {"dipSpacing", &ControlStates::dipSpacing, &SweepSettings::dipSpacing, "1,5", 1.0f},
    {"dipWidth", &ControlStates::dipWidth, &SweepSettings::dipWidth, "400", 400.0f},
    {"dipWidth", &ControlStates::dipWidth, &SweepSettings::dipWidth, "ширина", 4000.0f},
    {"sampleRate", &ControlStates::sampleRate, &SweepSettings::sampleRate, "48000 Гц", 48000.0f},
    {"pan", &ControlStates::pan, &SweepSettings::pan, "12abc", 12.0f},
    {"stepFreq", &ControlStates::stepFreq, &SweepSettings::stepFreq, "-100", -100.0f},
};

// Makes one test per row. A TEST_P that is never instantiated has no cases to run, so the table is
// checked only through this line.
INSTANTIATE_TEST_SUITE_P(Fields, FillFieldTable, ::testing::ValuesIn(kFieldCases));

// A start above the end is a falling sweep, so the two limits must be neither swapped nor sorted.
TEST(FillSweepSettings, LimitsAreStoredAsTyped)
{
    ControlStates c = blankControls();
    c.freqFrom = "1000";
    c.freqTo = "100";
    const SweepSettings s = fillSweepSettings(c);
    EXPECT_SAME_FLOAT(s.freqFrom, 1000.0f);
    EXPECT_SAME_FLOAT(s.freqTo, 100.0f);
}

// Runs all 15 pairs of five waveforms and three modes. Pairs with unequal indexes, such as 4 and
// 2, would expose the two being exchanged.
TEST(FillSweepSettings, ListIndexesPassThrough)
{
    for (int waveform = 0; waveform <= 4; ++waveform) {
        for (int mode = 0; mode <= 2; ++mode) {
            ControlStates c = blankControls();
            c.waveformIndex = waveform;
            c.modeIndex = mode;
            const SweepSettings s = fillSweepSettings(c);
            EXPECT_EQ(s.waveform, waveform);
            EXPECT_EQ(s.mode, mode);
        }
    }
}

// The first four members are inputs and the last three are the expected results, held as integers
// because the settings store flags as 0 or 1.
struct FlagCase {
    bool cyclicChecked;
    bool dipsChecked;
    bool stepByTimeExists;
    bool stepByTimeChecked;
    std::int32_t cyclic;
    std::int32_t dipsEnabled;
    std::int32_t stepByTime;
};

// The stepByTime result is 1 when the radio is missing or checked, and 0 only when it exists and
// is clear. The last two rows show that the check state is ignored once the radio is missing.
TEST(FillSweepSettings, FlagsFollowTheCheckStates)
{
    const FlagCase cases[] = {
        {false, false, true, false, 0, 0, 0},  // step by frequency selected
        {true, false, true, true, 1, 0, 1},    // step by time selected
        {false, true, true, true, 0, 1, 1},
        {true, true, true, false, 1, 1, 0},
        {false, false, false, false, 0, 0, 1},  // no step-by-time radio: by time
        {false, false, false, true, 0, 0, 1},
    };
    for (const FlagCase& fc : cases) {
        ControlStates c = blankControls();
        c.cyclicChecked = fc.cyclicChecked;
        c.dipsChecked = fc.dipsChecked;
        c.stepByTimeExists = fc.stepByTimeExists;
        c.stepByTimeChecked = fc.stepByTimeChecked;
        const SweepSettings s = fillSweepSettings(c);
        // A trace applies only to checks that follow it in the same scope, so it has to stand
        // before the three comparisons.
        SCOPED_TRACE(::testing::Message() << "cyclic " << fc.cyclicChecked << " dips "
                                          << fc.dipsChecked << " radio exists "
                                          << fc.stepByTimeExists << " checked "
                                          << fc.stepByTimeChecked);
        EXPECT_EQ(s.cyclic, fc.cyclic);
        EXPECT_EQ(s.dipsEnabled, fc.dipsEnabled);
        EXPECT_EQ(s.stepByTime, fc.stepByTime);
    }
}

}  // namespace
}  // namespace quorvel
