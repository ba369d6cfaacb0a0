// The real binary's files, measured: every waveform at a rate that divides neither
// sample rate, sweeps of each kind against the schedule, each format at 44100 and
// 96000 Hz, the dither, and the README's examples.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RenderRun.h"
#include "bench/quality/QualityAnalysis.h"
#include "render/RenderOptions.h"
#include "render/Renderer.h"
#include "sweep/SweepSchedule.h"

namespace quorvel::rendertest {
namespace {

namespace q = quality;
using testsupport::WavData;

// Picks channel 0 out of the interleaved samples, from frame `first` on. The default count is the
// largest size_t, so it takes the rest of the file. A short file yields fewer values than asked
// for, and a start past the end yields none, so a caller that needs a fixed length must check the
// size.
std::vector<double> left(const WavData& wav, std::size_t first = 0, std::size_t count = static_cast<std::size_t>(-1)) {
    std::vector<double> x;
    for (std::size_t i = first; i < wav.frames() && x.size() < count; ++i) {
        x.push_back(wav.samples[i * static_cast<std::size_t>(wav.channels)]);
    }
    return x;
}

// Renders `args` into `name` in `dir`, expecting success, and reads the file.
std::optional<WavData> render(const ScratchDir& dir, const std::string& name, std::vector<std::string> args) {
    // The target goes last, after all options; `args` is a copy, so the caller can reuse its list
    // for settingsOf() or a second render.
    args.push_back(dir.file(name));
    const RunResult run = runRender(args);
    EXPECT_EQ(run.exitCode, 0) << run.stdErr;
    EXPECT_EQ(run.stdErr, "");  // not a terminal: no progress bar
    // An ASSERT cannot be used in a function that returns a value. The failed EXPECT above has
    // already marked the test, and the nullopt lets the caller stop at its own ASSERT_TRUE(wav).
    if (run.exitCode != 0) {
        return std::nullopt;
    }
    return readRendered(dir.file(name));
}

// The settings the program would render from these arguments.
SweepSettings settingsOf(std::vector<std::string> args) {
    // The parser is given a whole argument vector, program name first and target last, so the same
    // option list can go to render() and here. The expected curve then comes from the very options
    // that made the file.
    args.insert(args.begin(), "quorvel-render");
    args.push_back("x.wav");
    const render::CommandLine line = render::readCommandLine(args);
    EXPECT_EQ(line.action, render::CommandLine::Action::Render) << line.text;
    return line.job.settings;
}

// ---- every waveform at 1000.37 Hz -------------------------------------------------

struct ToneCase {
    // Both the value for --waveform and the name of the test case, so it must hold only letters,
    // digits or underscores.
    const char* waveform;
    int rate;
};

class RenderTone : public ::testing::TestWithParam<ToneCase> {};

// Measures one steady tone in a window of 65536 frames that starts 0.1 s in, clear of the ramp at
// the file's start. At 44100 Hz the window covers frames 4410 to 69945 of 74970, so the 1.7 s
// length leaves room at the end too.
TEST_P(RenderTone, PlaysTheRateCleanly) {
    const ToneCase c = GetParam();
    ScratchDir dir;
    const auto wav = render(dir, "tone.wav",
                            {"--waveform", c.waveform, "--mode", "constant", "--from", "1000.37", "--length", "1.7",
                             "--rate", std::to_string(c.rate)});
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->sampleRate, c.rate);
    EXPECT_EQ(wav->channels, 2);
    // Rounded, not truncated, because 1.7 has no exact binary form and a product just under a
    // whole number would lose a frame: 74970 frames at 44100 Hz, 81600 at 48000 Hz.
    EXPECT_EQ(wav->frames(), static_cast<std::size_t>(std::lround(1.7 * c.rate)));
    const std::vector<double> x = left(*wav, static_cast<std::size_t>(0.1 * c.rate), 1u << 16);
    // Must stop the test on a short file: the iterators into the right channel below span the same
    // 65536 frames and would otherwise run past its end.
    ASSERT_EQ(x.size(), 1u << 16);
    EXPECT_TRUE(q::allFinite(x));
    EXPECT_LE(q::peakAbs(x), 1.0);
    const std::vector<double> right = [&] {
        std::vector<double> r;
        for (std::size_t i = 0; i < wav->frames(); ++i) r.push_back(wav->samples[2 * i + 1]);
        return r;
    }();
    EXPECT_EQ(std::vector<double>(right.begin() + static_cast<long>(0.1 * c.rate),
                                  right.begin() + static_cast<long>(0.1 * c.rate) + (1 << 16)),
              x)
        << "pan 0 plays both sides alike";
    const std::string name = c.waveform;
    // The float nearest to 1000.37 is about 1000.369995. The measurements use that value, since
    // harmonic k multiplies any difference in the fundamental by k.
    const double f0 = static_cast<double>(1000.37f);
    // Noise has no pitch or harmonics, so it is judged by eight band levels alone and leaves
    // before the tone checks.
    if (name == "noise") {
        for (double band : q::bandLevelsDb(x, 8)) {
            EXPECT_NEAR(band, 0.0, 1.5) << "white noise is flat";
        }
        return;
    }
    EXPECT_NEAR(q::measureFrequency(x, c.rate, f0), f0, 1e-3);
    // Only a sine can be held to a distortion figure. The harmonics of the other waveforms belong
    // to their shape, so for them only what lies away from the multiples of f0 counts as error.
    if (name == "sine") {
        EXPECT_LT(q::thdPlusNoiseDb(x, c.rate, f0), -130.0);
        EXPECT_NEAR(q::toneAmplitude(x, c.rate, f0), 1.0, 1e-4) << "--level defaults to 100 %";
    } else {
        EXPECT_LT(q::awayFromHarmonicsDb(x, c.rate, f0), -120.0) << "aliases and images";
    }
}

// The waveform alone names each case, and gtest demands unique names. A second row for the same
// waveform, say at another rate, needs the rate in the name as well.
INSTANTIATE_TEST_SUITE_P(Waveforms, RenderTone,
                         ::testing::Values(ToneCase{"sine", 44100}, ToneCase{"square", 44100},
                                           ToneCase{"sawtooth", 48000}, ToneCase{"triangle", 44100},
                                           ToneCase{"noise", 48000}),
                         [](const auto& info) { return std::string(info.param.waveform); });

// ---- the noise's seed ---------------------------------------------------------------

TEST(RenderSeed, TheSameSeedRendersTheSameFileAndAnotherSeedOtherNoise) {
    ScratchDir dir;
    const std::vector<std::string> noise = {"--waveform", "noise", "--mode", "constant", "--length", "0.5", "--rate", "48000"};
    // Renders the common noise with extra options and returns the samples of both channels. A
    // failed render returns an empty vector but has already failed its EXPECT, so an "unequal"
    // comparison below cannot hide it.
    auto with = [&](const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> args = noise;
        args.insert(args.end(), extra.begin(), extra.end());
        const std::optional<WavData> wav = render(dir, name, args);
        EXPECT_TRUE(wav.has_value()) << name;
        return wav ? wav->samples : std::vector<float>{};
    };
    const std::vector<float> a = with("a.wav", {"--seed", "12345"});
    // 0.5 s at 48000 Hz is 24000 frames of two channels. Checked first, so that the comparisons
    // with `a` never rest on an empty vector.
    ASSERT_EQ(a.size(), 2u * 24000u);
    EXPECT_EQ(with("b.wav", {"--seed", "12345"}), a);
    EXPECT_NE(with("c.wav", {"--seed", "12346"}), a);
    // Without --seed: the engine's own sequence, also the same on every run.
    const std::vector<float> unseeded = with("d.wav", {});
    EXPECT_EQ(with("e.wav", {}), unseeded);
    EXPECT_NE(unseeded, a);
}

// ---- sweeps against the schedule --------------------------------------------------

// The engine glides each block from the rate set before the last block to the one
// set before this one, so the tone follows the schedule one block late.
constexpr double kBlockSeconds48k = static_cast<double>(render::kBlockFrames) / 48000.0;

// Takes the expected curve from evaluateSweep() with the same options and lets measureSweep() find
// the lag and the remaining error. Only 0.2 to 2.8 s of the 3 s are measured, which keeps the
// ramps at both ends out of the figures.
TEST(RenderSweep, SmoothSweepFollowsTheScheduleOneBlockLate) {
    const std::vector<std::string> args = {"--from", "100", "--to", "5000", "--duration", "3", "--no-cyclic",
                                           "--rate", "48000"};
    ScratchDir dir;
    const auto wav = render(dir, "smooth.wav", args);
    ASSERT_TRUE(wav);
    // No --length is given, so the single pass sets it: 3 s at 48000 Hz.
    EXPECT_EQ(wav->frames(), 144000u);
    const SweepSettings s = settingsOf(args);
    const q::SweepFigures f = q::measureSweep(
        left(*wav), 48000, [&s](double t) { return static_cast<double>(evaluateSweep(s, t).rate); },
        (5000.0 - 100.0) / 3.0, 0.2, 2.8, render::kBlockFrames);
    // The sweep climbs 4900 Hz in 3 s, about 1633 Hz per second, so this tolerance of 0.25 ms
    // corresponds to about 0.4 Hz of pitch.
    EXPECT_NEAR(f.lagSeconds, kBlockSeconds48k, 0.25e-3);
    EXPECT_LT(f.medianErrorHz, 0.05);
    EXPECT_LT(f.p99ErrorHz, 0.5);
}

// The rate in the middle of each step, against the schedule's value for that step.
void expectSteps(const WavData& wav, const SweepSettings& s, double stepSeconds, int steps) {
    const std::vector<double> x = left(wav);
    // The file must reach at least 80 % into the last step, because `part` is cut without a bounds
    // check. With eight steps of 0.25 s the last window ends at 1.95 s of 2 s.
    for (int k = 0; k < steps; ++k) {
        // Uses the middle 60 % of the step. The first fifth is skipped because the tone follows
        // the schedule a block late and glides to its new rate; for steps of 0.25 s that leaves
        // out 50 ms at each end.
        const double begin = k * stepSeconds + 0.2 * stepSeconds;
        const std::size_t first = static_cast<std::size_t>(begin * wav.sampleRate);
        const std::size_t count = static_cast<std::size_t>(0.6 * stepSeconds * wav.sampleRate);
        const std::vector<double> part(x.begin() + static_cast<long>(first), x.begin() + static_cast<long>(first + count));
        // Asks the schedule at mid-step, where rounding of the time cannot land on the
        // neighbouring step.
        const double expected = evaluateSweep(s, k * stepSeconds + 0.5 * stepSeconds).rate;
        EXPECT_NEAR(q::measureFrequency(part, wav.sampleRate, expected), expected, 0.01) << "step " << k;
    }
}

// --step-time is in milliseconds: 2 s hold eight steps of 250 ms, and the span of 1000 Hz divided
// by eight gives 125 Hz a step. The last step is therefore 1175 Hz, and --to itself is not played.
TEST(RenderSweep, StepsOfTimeHoldTheScheduleRate) {
    const std::vector<std::string> args = {"--mode", "stepped", "--from", "300", "--to", "1300", "--duration", "2",
                                           "--step-time", "250", "--no-cyclic", "--rate", "44100"};
    ScratchDir dir;
    const auto wav = render(dir, "steps-time.wav", args);
    ASSERT_TRUE(wav);
    expectSteps(*wav, settingsOf(args), 0.25, 8);  // 300, 425, ..., 1175 Hz
}

// Here the frequency step sets the time: 1000 Hz in steps of 250 Hz makes four steps, so each
// lasts 0.5 s of the 2 s. The sweep ends on 1250 Hz, one step short of --to.
TEST(RenderSweep, StepsOfFrequencyHoldTheScheduleRate) {
    const std::vector<std::string> args = {"--mode", "stepped", "--from", "2000", "--to", "1000", "--duration", "2",
                                           "--step-freq", "250", "--no-cyclic", "--rate", "48000"};
    ScratchDir dir;
    const auto wav = render(dir, "steps-freq.wav", args);
    ASSERT_TRUE(wav);
    expectSteps(*wav, settingsOf(args), 0.5, 4);  // 2000, 1750, 1500, 1250 Hz, falling
}

// A logarithmic sweep against the ideal curve f0 · (f1/f0)^(t/T), in relative terms:
// one block late, like the linear sweep, and otherwise on the curve.
TEST(RenderSweep, LogarithmicSweepFollowsTheCurveOneBlockLate) {
    // The curve is computed here and not by evaluateSweep(), so an error in the schedule itself
    // would show too. Halfway, at 1.5 s, it stands at 100 · √50, about 707 Hz.
    const std::vector<std::string> args = {"--mode", "log", "--from", "100", "--to", "5000", "--duration", "3",
                                           "--no-cyclic", "--rate", "48000"};
    ScratchDir dir;
    const auto wav = render(dir, "log.wav", args);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->frames(), 144000u);
    // The relative change per second, ln(50) / 3 or about 1.304, which is constant along a
    // logarithmic sweep, unlike its change in Hz.
    const double slope = std::log(5000.0 / 100.0) / 3.0;
    const q::LogSweepFigures f = q::measureLogSweep(
        left(*wav), 48000, [](double t) { return 100.0 * std::pow(50.0, t / 3.0); }, slope, 0.2, 2.8);
    EXPECT_NEAR(f.lagSeconds, kBlockSeconds48k, 0.25e-3);
    EXPECT_LT(f.medianRelative, 1e-4);
    EXPECT_LT(f.p99Relative, 1e-3);
}

// The band steps hold the exact mid-frequencies, each for the step time, and one pass
// makes the whole file: four thirds from 900 to 2100 Hz, 250 ms each.
TEST(RenderSweep, BandStepsHoldTheExactMidFrequencies) {
    // The mid-frequencies are powers of ten, not of two. A third is a factor of 10^(1/10), so the
    // band above 1000 Hz is 1258.925 Hz, where 2^(1/3) would give 1259.921 Hz, far outside the
    // 0.01 Hz allowed. Twelve steps per octave use 10^(1/40), and the second case runs downwards.
    struct Case {
        std::vector<std::string> args;
        std::vector<double> bands;
    } cases[] = {
        {{"--mode", "bands", "--from", "900", "--to", "2100", "--step-time", "250", "--no-cyclic", "--rate", "44100"},
         {1000.0, 1258.9254117941673, 1584.8931924611136, 1995.2623149688795}},
        {{"--mode", "bands", "--steps-per-octave", "12", "--from", "1200", "--to", "1000", "--step-time", "250",
          "--no-cyclic", "--rate", "48000"},
         {1188.5022274370183, 1122.0184543019636, 1059.2537251772889, 1000.0}},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const auto wav = render(dir, "bands.wav", c.args);
        ASSERT_TRUE(wav);
        // Neither --duration nor --length is given, so the number of bands sets the length: four
        // bands of 0.25 s make one second.
        EXPECT_EQ(wav->frames(), static_cast<std::size_t>(c.bands.size() * 0.25 * wav->sampleRate));
        const std::vector<double> x = left(*wav);
        for (std::size_t k = 0; k < c.bands.size(); ++k) {
            // Starts 50 ms into the band and takes 150 ms, leaving 50 ms free at each end for the
            // block of delay and the glide between bands.
            const std::size_t first = static_cast<std::size_t>((k * 0.25 + 0.05) * wav->sampleRate);
            const std::size_t count = static_cast<std::size_t>(0.15 * wav->sampleRate);
            const std::vector<double> part(x.begin() + static_cast<long>(first),
                                           x.begin() + static_cast<long>(first + count));
            EXPECT_NEAR(q::measureFrequency(part, wav->sampleRate, c.bands[k]), c.bands[k], 0.01) << "band " << k;
        }
    }
}

// The sweep covers 2000 Hz in 2 s, so 1 Hz of dip width lasts 1 ms. The envelope is compared with
// the schedule's volume once per millisecond, leaving out the first and last 100 ms.
TEST(RenderSweep, DipsDropToTheirLevelWhereTheScheduleSays) {
    const std::vector<std::string> args = {"--from", "100", "--to", "2100", "--duration", "2", "--no-cyclic",
                                           "--dips", "--dip-spacing", "500", "--dip-width", "100", "--dip-level", "20",
                                           "--level", "80", "--rate", "48000"};
    ScratchDir dir;
    const auto wav = render(dir, "dips.wav", args);
    ASSERT_TRUE(wav);
    const SweepSettings s = settingsOf(args);
    const std::vector<double> e = q::envelope(left(*wav));
    int inDip = 0;
    int outside = 0;
    for (std::size_t i = 4800; i + 4800 < e.size(); i += 48) {
        // What sounds at frame i was scheduled one block earlier, so the schedule is asked for
        // that earlier time.
        const double t = static_cast<double>(i) / 48000.0 - kBlockSeconds48k;
        // Only where the schedule's volume is the same 3 ms either side: away from the ramps.
        const float v = evaluateSweep(s, t).volume;
        if (evaluateSweep(s, t - 0.003).volume != v || evaluateSweep(s, t + 0.003).volume != v) {
            continue;
        }
        EXPECT_NEAR(e[i], v, 0.01) << "at " << t << " s";
        (v == s.dipLevel ? inDip : outside) += 1;
    }
    // These counts prove that both levels were really compared. Without them, a schedule with no
    // dips, or one whose volume never settles, could pass the loop.
    EXPECT_GT(inDip, 50);  // four dips (500 .. 2000 Hz), 100 ms each
    EXPECT_GT(outside, 500);
}

// ---- formats at 44100 and 96000 Hz ------------------------------------------------

struct FormatCase {
    // Given to --format and also expected back as the file's encoding; the extension likewise
    // names both the target and the container expected.
    const char* format;
    int rate;
    const char* extension;
};

class RenderFormat : public ::testing::TestWithParam<FormatCase> {};

// Checks the container, length and tone of each format, then compares integer files sample by
// sample with a float render of the same options to judge the dither.
TEST_P(RenderFormat, WritesTheFormatAndDithersIntegers) {
    const FormatCase c = GetParam();
    const std::vector<std::string> common = {"--mode", "constant", "--from", "1000.37", "--level", "50",
                                             "--length", "1", "--rate", std::to_string(c.rate)};
    ScratchDir dir;
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--format", c.format});
    const auto wav = render(dir, std::string("out.") + c.extension, args);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->container, c.extension);
    EXPECT_EQ(wav->encoding, c.format);
    EXPECT_EQ(wav->sampleRate, c.rate);
    EXPECT_EQ(wav->frames(), static_cast<std::size_t>(c.rate)) << "exactly the length asked for";
    // From 0.1 s to 0.95 s of the one-second file, so neither ramp lowers the measured amplitude.
    const std::vector<double> x = left(*wav, static_cast<std::size_t>(c.rate / 10), static_cast<std::size_t>(c.rate * 0.85));
    EXPECT_NEAR(q::toneAmplitude(x, c.rate, 1000.37f), 0.5, 1e-3);
    EXPECT_NEAR(q::measureFrequency(x, c.rate, 1000.37f), 1000.37f, 1e-3);
    // The file starts and ends in silence (the engine's ramps), so nothing clicks.
    EXPECT_LT(std::fabs(wav->samples.front()), 1e-4);
    // The limit leaves room for dither: in s16 the largest error of 1.5 steps is about 4.6e-5.
    EXPECT_LT(std::fabs(wav->samples.back()), 1e-4);
    // Float output has no integer grid to check and is itself the reference for the other formats.
    if (std::string(c.format) == "f32") {
        return;
    }
    // Against the same render in float: the error of TPDF dither plus rounding has
    // mean 0 and a variance of a quarter step squared, and never exceeds 1.5 steps.
    const auto reference = render(dir, "reference.wav", common);
    ASSERT_TRUE(reference);
    ASSERT_EQ(reference->samples.size(), wav->samples.size());
    // One integer step on the scale where full scale is 1.0: 1/32768 for s16 and 1/8388608 for
    // s24.
    const double step = std::string(c.format) == "s16" ? 0x1p-15 : 0x1p-23;
    double sum = 0.0;
    double squares = 0.0;
    double worst = 0.0;
    bool onGrid = true;
    for (std::size_t i = 0; i < wav->samples.size(); ++i) {
        const double v = wav->samples[i] / step;
        // Exact equality is right here, because a float holds every 16-bit and 24-bit value
        // without rounding and the step is a power of two.
        onGrid = onGrid && v == std::round(v);
        const double error = (wav->samples[i] - reference->samples[i]) / step;
        sum += error;
        squares += error * error;
        worst = std::max(worst, std::fabs(error));
    }
    const double n = static_cast<double>(wav->samples.size());
    EXPECT_TRUE(onGrid) << "every sample a whole step";
    EXPECT_NEAR(sum / n, 0.0, 0.01);
    // Triangular dither of ±1 step has a variance of 1/6 and rounding adds 1/12, together 1/4, so
    // the RMS error is 0.5 step. Rounding alone would give about 0.29 and fail.
    EXPECT_NEAR(std::sqrt(squares / n), 0.5, 0.02);
    // At most one step from the dither plus half a step from rounding.
    EXPECT_LE(worst, 1.5);
}

INSTANTIATE_TEST_SUITE_P(Formats, RenderFormat,
                         ::testing::Values(FormatCase{"f32", 44100, "wav"}, FormatCase{"f32", 96000, "wav"},
                                           FormatCase{"s16", 44100, "wav"}, FormatCase{"s16", 96000, "wav"},
                                           FormatCase{"s24", 44100, "wav"}, FormatCase{"s24", 96000, "wav"},
                                           FormatCase{"s16", 44100, "flac"}, FormatCase{"s24", 96000, "flac"}),
                         [](const auto& info) {
                             // Format, rate and extension are all needed for a unique name: s16 at
                             // 44100 Hz appears as both wav and flac.
                             return std::string(info.param.format) + "_" + std::to_string(info.param.rate) + "_" +
                                    info.param.extension;
                         });

// ---- the dither: no harmonic spurs -------------------------------------------------

// Amplitudes at the harmonics 2 .. 15 of f0, over the RMS amplitude found between them.
std::vector<double> harmonicsOverFloor(const std::vector<double>& x, double rate, double f0) {
    // The floor is the RMS of 70 readings, five between each pair of neighbouring harmonics from 2
    // to 16. For 1000 Hz the first five lie at 2300 to 2700 Hz. The highest is 15.7 · f0, which
    // must stay below half the rate.
    double floorSquares = 0.0;
    int floorCount = 0;
    for (int k = 2; k < 16; ++k) {
        for (double off : {0.3, 0.4, 0.5, 0.6, 0.7}) {
            const double a = q::toneAmplitude(x, rate, (k + off) * f0);
            floorSquares += a * a;
            ++floorCount;
        }
    }
    const double floor = std::sqrt(floorSquares / floorCount);
    std::vector<double> ratios;
    for (int k = 2; k < 16; ++k) {
        ratios.push_back(q::toneAmplitude(x, rate, k * f0) / floor);
    }
    return ratios;
}

// At --level 0.1 the sine peaks at 0.001, only about 33 steps of s16, so rounding errors are large
// beside it and any harmonics they form stand out.
TEST(RenderDither, AQuietSineInS16HasNoHarmonicSpursAboveTheDitherFloor) {
    const std::vector<std::string> common = {"--mode", "constant", "--from", "1000.37", "--level", "0.1",
                                             "--length", "3", "--rate", "48000"};
    ScratchDir dir;
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--format", "s16"});
    const auto dithered = render(dir, "quiet16.wav", args);
    const auto reference = render(dir, "quiet32.wav", common);
    ASSERT_TRUE(dithered && reference);
    const double f0 = 1000.37f;
    const std::size_t first = 4800;
    // 131072 frames, about 2.7 s. A long window lowers the noise in each reading while a steady
    // harmonic keeps its level; with the 4800 skipped it still ends before the 3 s file does.
    const std::size_t count = 1u << 17;
    const std::vector<double> x = left(*dithered, first, count);
    EXPECT_NEAR(q::toneAmplitude(x, 48000, f0), 0.001, 2e-5) << "-60 dBFS";
    for (double ratio : harmonicsOverFloor(x, 48000, f0)) {
        EXPECT_LT(ratio, 4.0) << "a harmonic 12 dB above the floor is a spur";
    }
    // The check sees spurs where they are: the same tone rounded to 16 bits without dither.
    std::vector<double> rounded = left(*reference, first, count);
    // Without dither the rounding error repeats with the waveform and gathers at its harmonics. At
    // least one must exceed the limit used above, or that limit would prove nothing.
    for (double& v : rounded) v = std::round(v * 32768.0) / 32768.0;
    const std::vector<double> undithered = harmonicsOverFloor(rounded, 48000, f0);
    EXPECT_GT(*std::max_element(undithered.begin(), undithered.end()), 4.0);
}

// ---- the README's examples ------------------------------------------------------------

TEST(RenderExamples, MeasurementSweepFrom20HzTo20kHz) {
    const std::vector<std::string> args = {"--no-cyclic", "--from", "20", "--to", "20000", "--duration", "10",
                                           "--rate", "48000", "--format", "s24"};
    ScratchDir dir;
    const auto wav = render(dir, "sweep.wav", args);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->encoding, "s24");
    EXPECT_EQ(wav->frames(), 480000u);
    const SweepSettings s = settingsOf(args);
    // At 1998 Hz per second, the window from 0.5 to 9.5 s covers about 1019 to 19001 Hz.
    const q::SweepFigures f = q::measureSweep(
        left(*wav), 48000, [&s](double t) { return static_cast<double>(evaluateSweep(s, t).rate); },
        (20000.0 - 20.0) / 10.0, 0.5, 9.5, render::kBlockFrames);
    EXPECT_NEAR(f.lagSeconds, kBlockSeconds48k, 0.25e-3);
    EXPECT_LT(f.medianErrorHz, 0.05);
}

TEST(RenderExamples, CalibrationToneAt1kHzAndMinus20dBFS) {
    ScratchDir dir;
    const auto wav = render(dir, "cal.wav",
                            {"--mode", "constant", "--from", "1000", "--level", "10", "--length", "30", "--format",
                             "s16"});
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->sampleRate, 44100);
    EXPECT_EQ(wav->frames(), 30u * 44100u);
    // Skips the first second and takes 262144 frames, about 5.9 s of the 30 s.
    const std::vector<double> x = left(*wav, 44100, 1u << 18);
    EXPECT_NEAR(20.0 * std::log10(q::toneAmplitude(x, 44100, 1000.0)), -20.0, 0.01);
    EXPECT_NEAR(q::measureFrequency(x, 44100, 1000.0), 1000.0, 1e-3);
    // The dither's RMS error of half a step lies about 73 dB below a sine of amplitude 0.1, so the
    // limit leaves some 3 dB for anything else.
    EXPECT_LT(q::thdPlusNoiseDb(x, 44100, 1000.0), -70.0) << "16-bit dither floor, nothing more";
}

// --to is 8500 so that 8000 Hz is the last tone played: the span of 8000 Hz holds sixteen steps of
// 500 Hz, one second each, and the end value is not reached.
TEST(RenderExamples, SteppedTonesEvery500HzFrom500To8000Hz) {
    const std::vector<std::string> args = {"--mode", "stepped", "--step-freq", "500", "--from", "500", "--to",
                                           "8500", "--duration", "16", "--no-cyclic", "--format", "s16"};
    ScratchDir dir;
    const auto wav = render(dir, "steps.flac", args);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->container, "flac");
    const SweepSettings s = settingsOf(args);
    for (int k = 0; k < 16; ++k) {
        // Pins the schedule to the promised tones, from 500 Hz at k = 0 to 8000 Hz at k = 15.
        // expectSteps() compares the file only with the schedule, so both checks are needed.
        EXPECT_FLOAT_EQ(evaluateSweep(s, k + 0.5).rate, 500.0f * (k + 1));
    }
    expectSteps(*wav, s, 1.0, 16);
}

}  // namespace
}  // namespace quorvel::rendertest
