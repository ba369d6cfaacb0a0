// The command line read in-process: the defaults are the dialog's initial states read
// by the dialog's rules, each option reaches its field, and what a command line must
// refuse is refused with a message that names the option.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/Progress.h"
#include "render/RenderOptions.h"
#include "sweep/SettingsFill.h"

namespace quorvel::render {
namespace {

// The parser expects the program's name first, as in argv; the by-value copy takes the insertion.
CommandLine read(std::vector<std::string> args) {
    args.insert(args.begin(), "quorvel-render");
    return readCommandLine(args);
}

TEST(RenderOptions, DefaultsAreTheDialogsInitialStatesReadByItsRules) {
    const CommandLine line = read({"--length", "1", "out.wav"});
    ASSERT_EQ(line.action, CommandLine::Action::Render) << line.text;
    const SweepSettings& s = line.job.settings;
    const SweepSettings dialog = fillSweepSettings(initialControlStates());
    // Compares each byte, so a field added to SweepSettings is covered without a new line here. It
    // also means that both structs must be filled alike down to any padding, and that 0.0 and -0.0
    // would differ.
    EXPECT_EQ(std::memcmp(&s, &dialog, sizeof s), 0);
    // What the dialog shows when it opens, read as the dialog reads it.
    EXPECT_EQ(s.waveform, 0);
    // Levels are given in percent and stored as a fraction: 100.0 becomes 1.0.
    EXPECT_FLOAT_EQ(s.level, 1.0f);         // "100.0"
    EXPECT_FLOAT_EQ(s.sampleRate, 44100.0f);
    EXPECT_FLOAT_EQ(s.pan, 0.0f);
    EXPECT_EQ(s.mode, 0);                    // "Плавное"
    EXPECT_EQ(s.cyclic, 1);                  // ticked
    EXPECT_FLOAT_EQ(s.freqFrom, 1.0f);
    EXPECT_FLOAT_EQ(s.freqTo, 22000.0f);
    EXPECT_FLOAT_EQ(s.duration, 10.0f);
    EXPECT_EQ(s.dipsEnabled, 0);
    EXPECT_FLOAT_EQ(s.dipLevel, 0.25f);
    EXPECT_FLOAT_EQ(s.dipSpacing, 4000.0f);
    EXPECT_FLOAT_EQ(s.dipWidth, 400.0f);     // the list's "400", not the 4000 fallback
    EXPECT_EQ(s.stepByTime, 1);
    EXPECT_FLOAT_EQ(s.stepTime, 0.2f);
    // Filled although stepping goes by time; stepByTime decides which of the two step values
    // counts.
    EXPECT_FLOAT_EQ(s.stepFreq, 2000.0f);
    EXPECT_EQ(line.job.sampleRate, 44100);
    // One second at 44100 Hz. The length lives in the job and not in the settings, which is why
    // --length doesn't upset the comparison above.
    EXPECT_EQ(line.job.frames, 44100u);
    EXPECT_EQ(line.job.format, FMOD_SOUND_FORMAT_PCMFLOAT);
    EXPECT_FALSE(line.job.quiet);
}

// expect gets the default settings by value and returns them with the option's change made.
// Lambdas without captures convert to this plain function pointer.
struct FieldCase {
    std::vector<std::string> args;
    SweepSettings (*expect)(SweepSettings);
};

// Each row changes the defaults in the expected fields and then compares the whole struct, so an
// option that also touched some other field would fail.
TEST(RenderOptions, EachOptionReachesItsFieldAsTheDialogWouldFillIt) {
    // The numbers follow the dialog's reading: a leading space, an exponent and a bare ".5" are
    // accepted, and a negative frequency is kept. --step-freq changes two fields, since giving it
    // also switches stepping from time to frequency.
    const FieldCase cases[] = {
        {{"--waveform", "triangle"}, [](SweepSettings s) { s.waveform = 3; return s; }},
        {{"--waveform", "noise"}, [](SweepSettings s) { s.waveform = 4; return s; }},
        {{"--waveform", "pink"}, [](SweepSettings s) { s.waveform = 5; return s; }},
        {{"--waveform", "brown"}, [](SweepSettings s) { s.waveform = 6; return s; }},
        {{"--level", "80.0"}, [](SweepSettings s) { s.level = 0.8f; return s; }},
        {{"--pan", "-0.5"}, [](SweepSettings s) { s.pan = -0.5f; return s; }},
        {{"--mode", "stepped"}, [](SweepSettings s) { s.mode = 1; return s; }},
        {{"--mode", "constant"}, [](SweepSettings s) { s.mode = 2; return s; }},
        {{"--mode", "log"}, [](SweepSettings s) { s.mode = 3; return s; }},
        {{"--mode", "bands"}, [](SweepSettings s) { s.mode = 4; return s; }},
        {{"--from", "-20"}, [](SweepSettings s) { s.freqFrom = -20.0f; return s; }},
        {{"--to", " 2e3"}, [](SweepSettings s) { s.freqTo = 2000.0f; return s; }},
        {{"--duration", ".5"}, [](SweepSettings s) { s.duration = 0.5f; return s; }},
        {{"--no-cyclic"}, [](SweepSettings s) { s.cyclic = 0; return s; }},
        {{"--dips"}, [](SweepSettings s) { s.dipsEnabled = 1; return s; }},
        {{"--dip-level", "50"}, [](SweepSettings s) { s.dipLevel = 0.5f; return s; }},
        {{"--dip-spacing", "1000"}, [](SweepSettings s) { s.dipSpacing = 1000.0f; return s; }},
        {{"--dip-width", "4000"}, [](SweepSettings s) { s.dipWidth = 4000.0f; return s; }},
        {{"--step-time", "150"}, [](SweepSettings s) { s.stepTime = 0.15f; return s; }},
        {{"--step-freq", "500"}, [](SweepSettings s) { s.stepByTime = 0; s.stepFreq = 500.0f; return s; }},
        {{"--rate", "96000"}, [](SweepSettings s) { s.sampleRate = 96000.0f; return s; }},
    };
    const SweepSettings defaults = fillSweepSettings(initialControlStates());
    for (const FieldCase& c : cases) {
        std::vector<std::string> args = c.args;
        // Cyclic sweeps have no natural end, so each row needs a length to be accepted; neither it
        // nor the file name reaches the settings.
        args.insert(args.end(), {"--length", "1", "out.wav"});
        const CommandLine line = read(args);
        ASSERT_EQ(line.action, CommandLine::Action::Render) << c.args[0] << ": " << line.text;
        const SweepSettings want = c.expect(defaults);
        // Bit for bit: 80.0 % has to come out as the very float 0.8f, and 150 ms as 0.15f, so a
        // different order of scaling and rounding could fail here.
        EXPECT_EQ(std::memcmp(&line.job.settings, &want, sizeof want), 0) << c.args[0];
    }
}

// The value must be one of the listed whole numbers. Neither a number between them (4) nor one
// beyond them (48) is moved to a neighbour, and an empty value is an error, not the default.
TEST(RenderOptions, StepsPerOctaveTakesTheStandardSeriesOnly) {
    for (const char* n : {"1", "2", "3", "6", "12", "24"}) {
        const CommandLine line = read({"--mode", "bands", "--steps-per-octave", n, "--length", "1", "out.wav"});
        ASSERT_EQ(line.action, CommandLine::Action::Render) << n << ": " << line.text;
        EXPECT_EQ(line.job.bandsPerOctave, std::stoi(n));
    }
    EXPECT_EQ(read({"--mode", "bands", "--length", "1", "out.wav"}).job.bandsPerOctave, 3);  // the dialog's thirds
    for (const char* n : {"4", "0", "-3", "3.5", "48", "x", ""}) {
        const CommandLine line = read({"--mode", "bands", "--steps-per-octave", n, "--length", "1", "out.wav"});
        EXPECT_EQ(line.action, CommandLine::Action::Error) << n;
        // The message must begin with the option's name, also for "-3", which is taken as the
        // option's value and not as another option.
        EXPECT_EQ(line.text.rfind("--steps-per-octave: ", 0), 0u) << line.text;
    }
}

// Without --length, a one-shot band sweep lasts one pass: its bands times the step
// time, whatever the duration; with no band in range the start check says why.
TEST(RenderOptions, OneShotBandStepsLastOnePass) {
    // The duration of 3 s is there to be ignored: were it used, the file would have 144000 frames
    // instead of 720000.
    const CommandLine line = read({"--mode", "bands", "--from", "20", "--to", "20000", "--step-time", "500",
                                   "--duration", "3", "--no-cyclic", "--rate", "48000", "out.wav"});
    ASSERT_EQ(line.action, CommandLine::Action::Render) << line.text;
    // Thirds lie at powers of 10^0.1. 10^1.3 = 19.95 Hz falls just below 20, so the bands run from
    // 10^1.4 to 10^4.3, which is 30 of them, each 0.5 s or 24000 frames.
    EXPECT_EQ(line.job.frames, 30u * 24000u);  // 25.1 Hz to 19952.6 Hz: 30 thirds
    // The thirds next to this range are 1000 and 1258.9 Hz, both outside it, so a pass would have
    // no bands and no length.
    const CommandLine none = read({"--mode", "bands", "--from", "1010", "--to", "1100", "--no-cyclic", "out.wav"});
    ASSERT_EQ(none.action, CommandLine::Action::Error);
    EXPECT_EQ(none.text.rfind("--to: no 1/3-octave band lies from 1010 Hz to 1100 Hz", 0), 0u) << none.text;
}

TEST(RenderOptions, LengthRateAndFormatMakeTheFile) {
    // Frames are seconds times rate: the default 10 s at 44100 Hz gives 441000, and 2.5 s at 96000
    // Hz gives 240000. --length wins over the duration, and the extension is matched without
    // regard to case.
    struct Case {
        std::vector<std::string> args;
        int rate;
        std::uint64_t frames;
        FMOD_SOUND_FORMAT format;
    } cases[] = {
        {{"--no-cyclic", "out.wav"}, 44100, 441000, FMOD_SOUND_FORMAT_PCMFLOAT},  // one sweep: the duration
        {{"--no-cyclic", "--duration", "2.5", "--rate", "96000", "out.wav"}, 96000, 240000, FMOD_SOUND_FORMAT_PCMFLOAT},
        {{"--no-cyclic", "--length", "0.5", "out.WAV"}, 44100, 22050, FMOD_SOUND_FORMAT_PCMFLOAT},
        {{"--mode", "constant", "--length", "3", "--format", "s16", "a.wav"}, 44100, 132300, FMOD_SOUND_FORMAT_PCM16},
        {{"--length", "1", "--format", "s24", "--rate", "48000", "a.wav"}, 48000, 48000, FMOD_SOUND_FORMAT_PCM24},
        {{"--length", "1", "a.flac"}, 44100, 44100, FMOD_SOUND_FORMAT_PCM24},  // FLAC holds no floats
        {{"--length", "1", "--format", "s16", "a.flac"}, 44100, 44100, FMOD_SOUND_FORMAT_PCM16},
    };
    for (const Case& c : cases) {
        const CommandLine line = read(c.args);
        ASSERT_EQ(line.action, CommandLine::Action::Render) << line.text;
        EXPECT_EQ(line.job.sampleRate, c.rate);
        EXPECT_EQ(line.job.frames, c.frames);
        EXPECT_EQ(line.job.format, c.format);
    }
}

// The values must be plain numbers to their last character: units, a percent sign, a decimal
// comma, inf and an empty string are refused instead of being read up to the first bad character.
TEST(RenderOptions, RefusalsAreOneLineNamingTheOption) {
    // A constant tone needs --length even with --no-cyclic, since it has no sweep whose end could
    // stop it. The last seed is 2^64, one more than 64 bits hold, and must be refused rather than
    // wrap to 0.
    struct Case {
        std::vector<std::string> args;
        const char* named;
    } cases[] = {
        {{"--level", "80%", "--length", "1", "a.wav"}, "--level"},
        {{"--level", "1,5", "--length", "1", "a.wav"}, "--level"},
        {{"--from", "abc", "--length", "1", "a.wav"}, "--from"},
        {{"--to", "", "--length", "1", "a.wav"}, "--to"},
        {{"--duration", "10s", "--no-cyclic", "a.wav"}, "--duration"},
        {{"--step-time", "150ms", "--length", "1", "a.wav"}, "--step-time"},
        {{"--dip-width", "inf", "--length", "1", "a.wav"}, "--dip-width"},
        {{"--length", "1 s", "a.wav"}, "--length"},
        {{"--rate", "44.1k", "--length", "1", "a.wav"}, "--rate"},
        {{"--rate", "44100.5", "--length", "1", "a.wav"}, "--rate"},
        {{"a.wav"}, "--length"},                                  // cyclic by default
        {{"--mode", "constant", "--no-cyclic", "a.wav"}, "--length"},
        {{"--length", "0", "a.wav"}, "--length"},
        {{"--no-cyclic", "--duration", "0", "a.wav"}, "--duration"},
        {{"--no-cyclic", "--duration", "-3", "a.wav"}, "--duration"},
        {{"--waveform", "pulse", "--length", "1", "a.wav"}, "--waveform"},
        {{"--mode", "random", "--length", "1", "a.wav"}, "--mode"},
        {{"--format", "u8", "--length", "1", "a.wav"}, "--format"},
        {{"--format", "f32", "--length", "1", "a.flac"}, "--format"},
        {{"--step-time", "100", "--step-freq", "100", "--length", "1", "a.wav"}, "--step-time"},
        {{"--volume", "3", "--length", "1", "a.wav"}, "--volume"},
        {{"--length", "1", "a.mp3"}, "OUTPUT"},
        {{"--length", "1"}, "OUTPUT"},
        {{"--seed", "-1", "--length", "1", "a.wav"}, "--seed"},
        {{"--seed", "12x", "--length", "1", "a.wav"}, "--seed"},
        {{"--seed", "", "--length", "1", "a.wav"}, "--seed"},
        {{"--seed", "1e3", "--length", "1", "a.wav"}, "--seed"},
        {{"--seed", "18446744073709551616", "--length", "1", "a.wav"}, "--seed"},
    };
    for (const Case& c : cases) {
        const CommandLine line = read(c.args);
        EXPECT_EQ(line.action, CommandLine::Action::Error) << c.args[0];
        // The name may stand anywhere in the message, so this holds for messages that name two
        // options, as for --step-time with --step-freq.
        EXPECT_NE(line.text.find(c.named), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find('\n'), std::string::npos) << line.text;
    }
}

// The largest seed has to survive exactly, which rules out reading it through a double: that holds
// 53 bits and would round it to 2^64. Leading zeros are allowed.
TEST(RenderOptions, SeedIsAWholeNumberUpToTwoToTheSixtyFour) {
    const struct {
        const char* text;
        std::uint64_t seed;
    } cases[] = {{"0", 0}, {"42", 42}, {"007", 7}, {"18446744073709551615", UINT64_MAX}};
    for (const auto& c : cases) {
        const CommandLine line = read({"--seed", c.text, "--length", "1", "a.wav"});
        ASSERT_EQ(line.action, CommandLine::Action::Render) << line.text;
        // Zero is a valid seed, so a separate flag tells "--seed 0" from no seed at all.
        EXPECT_TRUE(line.job.seeded);
        EXPECT_EQ(line.job.seed, c.seed) << c.text;
    }
    EXPECT_FALSE(read({"--length", "1", "a.wav"}).job.seeded);
}

// The list is kept by hand: an option added to the program is checked here only once its name is
// added too.
TEST(RenderOptions, HelpDocumentsEveryOptionAndVersionNamesTheProgram) {
    const CommandLine help = read({"--help"});
    ASSERT_EQ(help.action, CommandLine::Action::Help);
    for (const char* option : {"--waveform", "--level", "--pan", "--mode", "--from", "--to", "--duration", "--cyclic",
                               "--dips", "--dip-level", "--dip-spacing", "--dip-width", "--step-time", "--step-freq",
                               "--length", "--rate", "--format", "--seed", "--quiet", "--version", "OUTPUT"}) {
        EXPECT_NE(help.text.find(option), std::string::npos) << option;
    }
    const CommandLine version = read({"--version"});
    ASSERT_EQ(version.action, CommandLine::Action::Version);
    // The name must be followed by a space and so by more text; the version itself is left open,
    // so a release doesn't break the test.
    EXPECT_EQ(version.text.rfind("quorvel-render ", 0), 0u) << version.text;
}

// The arguments are frames done, frames in all, the sample rate and the seconds spent. 24000 of
// 96000 frames is 25 %, or 5 of the bar's 20 places, and 0.5 s of sound made in 0.001 s is 500
// times real time.
TEST(RenderProgress, TheLineShowsPercentSecondsAndSpeed) {
    EXPECT_EQ(progressLine(24000, 96000, 48000, 0.001), "[#####---------------]  25%  0.5 of 2.0 s  500x real time");
    EXPECT_EQ(progressLine(96000, 96000, 48000, 0.004), "[####################] 100%  2.0 of 2.0 s  500x real time");
    // At the start no time has passed; the speed is shown as 0x instead of dividing by zero.
    EXPECT_EQ(progressLine(0, 96000, 48000, 0.0), "[--------------------]   0%  0.0 of 2.0 s  0x real time");
}

}  // namespace
}  // namespace quorvel::render
