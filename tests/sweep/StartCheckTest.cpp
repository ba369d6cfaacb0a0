// The start check: which settings are refused before a sweep starts, which field each
// refusal names, and its texts in the renderer's English and the dialog's Russian.
// Settings that go wrong only during a sweep pass.
#include "sweep/SweepDriver.h"
#include "engine/AudioEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// Non-finite limits for the cases that expect "the number is not finite". Infinity matters as well
// as NaN: a NaN fails every comparison and an infinity does not, so a check written only with <
// and > could treat the two differently.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Builds settings in which the mode and the two limits are the only things a case has to choose.
// The other values set here are ones the check accepts, so a refusal can be traced to the limits
// or to a field the case changes itself.
SweepSettings sweep(SweepMode mode, float f0, float f1)
{
    // Fields not set below stay zero, dips included.
    SweepSettings s{};
    s.level = 1.0f;
    s.mode = static_cast<std::int32_t>(mode);
    s.cyclic = 1;
    s.freqFrom = f0;
    s.freqTo = f1;
    s.duration = 10.0f;
    s.stepByTime = 1;
    // Must stay above zero: the Bands cases are refused at --step-time otherwise, and the cases
    // about their limits would then see the wrong field named. Those that test the step time
    // override it through with().
    s.stepTime = 0.2f;
    s.stepFreq = 2000.0f;
    return s;
}

// Takes the settings by value, lets change edit that copy and returns it, so a case that differs
// in one field still fits into a single initialiser of the table.
template <typename F>
SweepSettings with(SweepSettings s, F change)
{
    change(s);
    return s;
}

// One row of the table: the inputs of checkSweepStart and the texts expected from it. A null
// russian on a refused row means only that the Russian text is not compared; a refusal is still
// required.
struct CheckCase {
    // Becomes part of the test's name, so it has to be unique within the table and made of letters
    // and digits.
    std::string name;
    SweepSettings settings;
    // Matters to the Bands rows, where it sets the spacing of the bands and appears in the text: 3
    // reads "1/3-octave", 1 reads "1/1-octave".
    int bandsPerOctave;
    // The output rate in Hz, half of which is the upper limit. The row with 0 stands for an
    // unknown rate: there 22010 Hz is measured against the oscillator's 22000 Hz alone.
    double mixRate;
    const char* english;  // nullptr: the settings pass
    const char* russian;
};

// Lets GoogleTest print a failing row by its name instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const CheckCase& c) { return os << c.name; }

class StartCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(StartCheck, RefusesWhatCannotPlayNamingTheField)
{
    const CheckCase& c = GetParam();
    const std::optional<StartRefusal> refusal = checkSweepStart(c.settings, c.bandsPerOctave, c.mixRate);
    if (!c.english) {
        // The streamed text is evaluated only when the expectation fails, that is when a refusal
        // exists, so the dereference never touches an empty optional.
        EXPECT_FALSE(refusal) << refusalInEnglish(*refusal);
        return;
    }
    // An assertion rather than an expectation, because the lines below dereference the optional
    // and must not run when it is empty.
    ASSERT_TRUE(refusal);
    // Comparing the whole text also pins the field it names, the offending value and the limit
    // that was applied.
    EXPECT_EQ(refusalInEnglish(*refusal), c.english);
    if (c.russian) {
        EXPECT_EQ(refusalInRussian(*refusal), c.russian);
    }
}

using M = SweepMode;

// The lower of two limits decides. At 44100 Hz half the rate is 22050 Hz, so 30000 Hz is measured
// against that; at 96000 Hz half is 48000 Hz, so 23000 Hz meets the oscillator's 22000 Hz first. A
// frequency equal to half the rate is refused too, with the wording "is not below", while exactly
// 22000 Hz passes at 48000 Hz.
std::vector<CheckCase> cases()
{
    // Band rows follow 1000 · 10^(k/10) for thirds: k = 0 and 1 give 1000 and 1258.93 Hz, so 1010
    // to 1100 Hz holds no band, and k = 14 gives 25118.9 Hz, the highest up to 30000 Hz. With 24
    // per octave the exponent is k/80, and k = 108 gives 22387.2 Hz. In the logarithmic rows,
    // -1000 / -100 is a positive ratio, so that pair is refused for its negative start instead.
    return {
        // What the dialog starts with, and the ordinary cases, pass.
        {"DialogDefaultsPass", sweep(M::Smooth, 1, 22000), 3, 44100, nullptr, nullptr},
        {"SteppedPasses", sweep(M::Stepped, 20, 20000), 3, 48000, nullptr, nullptr},
        {"LogPasses", sweep(M::Logarithmic, 20, 20000), 3, 48000, nullptr, nullptr},
        {"LogDownPasses", sweep(M::Logarithmic, 20000, 20), 3, 48000, nullptr, nullptr},
        {"BandsPass", sweep(M::Bands, 20, 20000), 3, 48000, nullptr, nullptr},
        // Constant plays only the start frequency.
        {"ConstantIgnoresTheEnd", sweep(M::Constant, 1000, 30000), 3, 44100, nullptr, nullptr},
        {"ConstantAboveHalfTheRate", sweep(M::Constant, 30000, 22000), 3, 44100,
         "--from: 30000 Hz is above half the rate, 22050 Hz",
         "Частота от, Гц: 30000 Гц выше половины частоты дискретизации вывода, 22050 Гц"},
        {"ConstantAtHalfTheRate", sweep(M::Constant, 11025, 0), 3, 22050,
         "--from: 11025 Hz is not below half the rate, 11025 Hz",
         "Частота от, Гц: 11025 Гц не ниже половины частоты дискретизации вывода, 11025 Гц"},
        {"ConstantAboveTheOscillator", sweep(M::Constant, 23000, 0), 3, 96000,
         "--from: 23000 Hz is above the oscillator's highest rate, 22000 Hz",
         "Частота от, Гц: 23000 Гц выше наибольшей частоты генератора, 22000 Гц"},
        {"ConstantAtTheOscillatorsTopPasses", sweep(M::Constant, 22000, 0), 3, 48000, nullptr, nullptr},
        {"ConstantZero", sweep(M::Constant, 0, 1000), 3, 44100, "--from: 0 Hz is not above 0 Hz",
         "Частота от, Гц: 0 Гц — значение должно быть больше 0 Гц"},
        {"ConstantNotFinite", sweep(M::Constant, kInf, 1000), 3, 44100, "--from: the number is not finite",
         "Частота от, Гц: значение не является конечным числом"},
        {"ConstantUnknownMixRateKeepsTheOscillatorsLimit", sweep(M::Constant, 22010, 0), 3, 0,
         "--from: 22010 Hz is above the oscillator's highest rate, 22000 Hz", nullptr},
        // Smooth and Stepped move towards the end frequency.
        {"SmoothNegativeStart", sweep(M::Smooth, -20, 1000), 3, 44100, "--from: -20 Hz is not above 0 Hz", nullptr},
        {"SmoothEndAboveHalfTheRate", sweep(M::Smooth, 20, 25000), 3, 44100,
         "--to: 25000 Hz is above half the rate, 22050 Hz",
         "Частота до, Гц: 25000 Гц выше половины частоты дискретизации вывода, 22050 Гц"},
        {"SteppedEndNaN", sweep(M::Stepped, 20, kNaN), 3, 44100, "--to: the number is not finite", nullptr},
        {"SteppedZeroEnd", sweep(M::Stepped, 2000, 0), 3, 44100, "--to: 0 Hz is not above 0 Hz", nullptr},
        // Values that go wrong only during a sweep pass.
        {"ZeroDurationPasses", with(sweep(M::Smooth, 20, 2000), [](SweepSettings& s) { s.duration = 0; }), 3, 44100,
         nullptr, nullptr},
        {"NegativeCyclicDurationPasses", with(sweep(M::Smooth, 20, 2000), [](SweepSettings& s) { s.duration = -5; }),
         3, 44100, nullptr, nullptr},
        {"SteppedZeroStepTimePasses", with(sweep(M::Stepped, 20, 2000), [](SweepSettings& s) { s.stepTime = 0; }), 3,
         44100, nullptr, nullptr},
        {"UnknownModePasses", with(sweep(M::Smooth, -1, 1e9f), [](SweepSettings& s) { s.mode = 9; }), 3, 44100,
         nullptr, nullptr},
        // The logarithmic sweep's ratio, named at the limit that spoils it.
        {"LogZeroStart", sweep(M::Logarithmic, 0, 1000), 3, 44100,
         "--from: a logarithmic sweep needs --to / --from positive and finite, not 1000 Hz / 0 Hz",
         "Частота от, Гц: для логарифмического изменения отношение «Частота до» к «Частота от» должно быть "
         "положительным, а не 1000 / 0"},
        {"LogNegativeEnd", sweep(M::Logarithmic, 100, -1000), 3, 44100,
         "--to: a logarithmic sweep needs --to / --from positive and finite, not -1000 Hz / 100 Hz", nullptr},
        {"LogBothNegative", sweep(M::Logarithmic, -100, -1000), 3, 44100, "--from: -100 Hz is not above 0 Hz",
         nullptr},
        {"LogNaNStart", sweep(M::Logarithmic, kNaN, 1000), 3, 44100, "--from: the number is not finite", nullptr},
        {"LogEndAboveHalfTheRate", sweep(M::Logarithmic, 20, 30000), 3, 48000,
         "--to: 30000 Hz is above half the rate, 24000 Hz", nullptr},
        // Band steps: the limits need not play, the bands must.
        {"BandsEndAtHalfTheRatePasses", sweep(M::Bands, 20, 22050), 3, 44100, nullptr, nullptr},
        {"BandsNoneInRange", sweep(M::Bands, 1010, 1100), 3, 44100,
         "--to: no 1/3-octave band lies from 1010 Hz to 1100 Hz; the nearest are 1000 Hz and 1258.93 Hz",
         "Частота до, Гц: от 1010 до 1100 Гц нет ни одной средней частоты третьоктавных полос; ближайшие — 1000 и "
         "1258.93 Гц"},
        {"BandsNoneInRangeDownward", sweep(M::Bands, 1100, 1010), 3, 44100,
         "--to: no 1/3-octave band lies from 1100 Hz to 1010 Hz; the nearest are 1000 Hz and 1258.93 Hz", nullptr},
        {"BandsOctavesNoneInRange", sweep(M::Bands, 1100, 1900), 1, 44100,
         "--to: no 1/1-octave band lies from 1100 Hz to 1900 Hz; the nearest are 1000 Hz and 1995.26 Hz", nullptr},
        {"BandsOneBandPasses", sweep(M::Bands, 1000, 1000), 3, 44100, nullptr, nullptr},
        {"BandsZeroStepTime", with(sweep(M::Bands, 20, 20000), [](SweepSettings& s) { s.stepTime = 0; }), 3, 44100,
         "--step-time: 0 ms is not above 0 ms", "Времени, мс: 0 мс — значение должно быть больше 0 мс"},
        {"BandsNegativeStepTime", with(sweep(M::Bands, 20, 20000), [](SweepSettings& s) { s.stepTime = -0.5f; }), 3,
         44100, "--step-time: -500 ms is not above 0 ms", nullptr},
        {"BandsNegativeStart", sweep(M::Bands, -20, 20000), 3, 44100, "--from: -20 Hz is not above 0 Hz", nullptr},
        {"BandsHighestAboveHalfTheRate", sweep(M::Bands, 20, 30000), 3, 44100,
         "--to: the highest band, 25118.9 Hz, is above half the rate, 22050 Hz",
         "Частота до, Гц: верхняя полоса, 25118.9 Гц, выше половины частоты дискретизации вывода, 22050 Гц"},
        {"BandsDownwardHighestIsTheStart", sweep(M::Bands, 30000, 20), 3, 44100,
         "--from: the highest band, 25118.9 Hz, is above half the rate, 22050 Hz", nullptr},
        {"BandsHighestAboveTheOscillator", sweep(M::Bands, 20, 23000), 24, 96000,
         "--to: the highest band, 22387.2 Hz, is above the oscillator's highest rate, 22000 Hz", nullptr},
    };
}

// The lambda names each instance after its row, where GoogleTest would otherwise use the index, so
// inserting a row does not rename the tests behind it.
INSTANTIATE_TEST_SUITE_P(Cases, StartCheck, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

TEST(WaveformTable, MapsTheListToTheOscillatorTypes)
{
    // List positions and type numbers part after the third entry: position 2 gives 2, position 3
    // gives 4, since 3 is skipped. The values are floats because FMOD_DSP_SetParameter takes its
    // value as a float.
    const float expected[] = {0.0f, 1.0f, 2.0f, 4.0f, 5.0f, 6.0f, 7.0f};
    for (std::int32_t i = 0; i < 7; ++i) {
        // Stops the test before the next line would dereference an empty optional.
        ASSERT_TRUE(oscillatorTypeFor(i)) << i;
        EXPECT_EQ(*oscillatorTypeFor(i), expected[i]) << i;
    }
    // The positions just outside the list, -1 and 7, give no type at all instead of being clamped
    // to the nearest entry.
    EXPECT_FALSE(oscillatorTypeFor(-1));
    EXPECT_FALSE(oscillatorTypeFor(7));
}

// The check's oscillator limit is the engine's: 22000 Hz plays, anything above is
// refused, so a start the check lets through is one the engine takes.
TEST(WaveformTable, TheOscillatorsRangeIsTheEngines)
{
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    // Chosen before the system is initialised, so that no sound device is opened and the test can
    // run on a machine that has none.
    ASSERT_EQ(FMOD_System_SetOutput(system, FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    ASSERT_EQ(FMOD_System_Init(system, 32, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    FMOD::DSP* oscillator = nullptr;
    ASSERT_EQ(FMOD_System_CreateDSPByType(system, FMOD_DSP_TYPE_OSCILLATOR, &oscillator), FMOD_OK);
    // The limit itself has to be accepted; the next expectation probes the other side of it.
    EXPECT_EQ(FMOD_DSP_SetParameter(oscillator, FMOD_DSP_OSCILLATOR_RATE, kOscillatorMaxRate), FMOD_OK);
    // nextafter gives the smallest float above the limit. Floats near 22000 are 1/512 apart, so
    // this asks for about 22000.002 Hz, and no float lies between the accepted and the refused
    // value.
    EXPECT_NE(FMOD_DSP_SetParameter(oscillator, FMOD_DSP_OSCILLATOR_RATE, std::nextafter(kOscillatorMaxRate, 1e9f)),
              FMOD_OK);
    // Positions 0 to 4 stand for the types 0, 1, 2, 4 and 5; the types 6 and 7 of the table above
    // are not put to the engine here.
    for (std::int32_t i = 0; i < 5; ++i) {  // the types the dialog has always used
        EXPECT_EQ(FMOD_DSP_SetParameter(oscillator, FMOD_DSP_OSCILLATOR_TYPE, *oscillatorTypeFor(i)), FMOD_OK) << i;
    }
    // The oscillator belongs to the system, so it is released before the system is closed and
    // released.
    FMOD_DSP_Release(oscillator);
    FMOD_System_Close(system);
    FMOD_System_Release(system);
}

}  // namespace
}  // namespace quorvel
