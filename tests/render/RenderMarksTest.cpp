// The marks walked from the schedule (steps, passes, dips, the gap's steps), the
// labels' texts, the nearest option's name, and the command line's new options and
// refusals, all in-process.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dsp/Mixer.h"
#include "render/Labels.h"
#include "render/Marks.h"
#include "render/RenderOptions.h"
#include "render/Renderer.h"
#include "render/Suggest.h"
#include "sweep/SweepSchedule.h"

namespace quorvel::render {
namespace {

// Puts the program's name in front, where argv[0] would be, so a test lists just what a user
// types. The vector is taken by value, so the insertion leaves the caller's list alone.
CommandLine read(std::vector<std::string> args) {
    args.insert(args.begin(), "quorvel-render");
    return readCommandLine(args);
}

// EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return no value and can't stand in
// a function that returns a job. After a refusal the test is marked failed with the refusal's
// text, but it still goes on with the job the CommandLine holds.
RenderJob jobOf(std::vector<std::string> args) {
    const CommandLine line = read(args);
    EXPECT_EQ(line.action, CommandLine::Action::Render) << line.text;
    return line.job;
}

// Turns the job's seconds into the frames and whole blocks that walkSchedule works in. The
// expected marks rest on this rounding, so it has to stay in step with the arithmetic in the tests
// below.
WalkFrame frameOf(const RenderJob& job) {
    WalkFrame f;
    f.sampleRate = job.sampleRate;
    f.frames = job.frames;
    f.blockFrames = kBlockFrames;
    // Rounded to the nearest frame; at 44100 Hz this is the 66 frames that the constant-tone test
    // takes off the file's length.
    f.rampFrames = static_cast<int>(std::lround(engine::Mixer::kRampSeconds * job.sampleRate));
    // A gap of 40 ms at 44100 Hz is 1764 frames, or 27.6 blocks of 64, and becomes 28 blocks; a
    // gap of 0 stays 0.
    f.gapBlocks = gapBlocksFor(job.gapSeconds, job.sampleRate, kBlockFrames);
    f.bandsPerOctave = job.bandsPerOctave;
    return f;
}

// The first block that starts at or after `seconds`, worked out from the times alone.
std::uint64_t firstBlockAt(double seconds, int rate) {
    // 0.25 s at 44100 Hz is 172.27 blocks of 64 frames, so the step falls on block 173, frame
    // 11072. The 1e-9 keeps a time that lies exactly on a block, such as 0.5 s at 48000 Hz (block
    // 375), from being pushed to the next one by floating-point error.
    return static_cast<std::uint64_t>(std::ceil(seconds * rate / kBlockFrames - 1e-9));
}

// One staircase job and the marks it must give. The args leave out OUTPUT, which the loop adds;
// rates and starts run in parallel, one entry a mark, so they must have the same length.
struct StairCase {
    const char* name;
    std::vector<std::string> args;
    double stepSeconds;                // exact in float
    std::vector<double> rates;         // the steps' rates, in order
    std::vector<double> starts;        // the schedule's times of the steps, s
};

// Steps begin at the first block at or after the schedule's step time (the render
// sets the rate before each block), a gap takes the step's first blocks, and the
// last label ends where the final fade begins.
TEST(RenderMarks, StaircaseStepsBeginAtTheBlockWhereTheScheduleSteps) {
    // A step holds the rate the sweep has where the step begins: 1000 to 2000 Hz in 1 s gives 1250
    // Hz at 0.25 s. With --step-freq the time follows from the range: 250 of 1000 Hz in 2 s makes
    // 0.5 s. Neighbouring bands differ by a factor of 10^0.3 for octaves and 10^0.1 for thirds,
    // and a pass lasts bands times step time, so four octave bands of 0.25 s come round again at 1
    // s.
    const StairCase cases[] = {
        {"upward, once", {"--mode", "stepped", "--from", "1000", "--to", "2000", "--duration", "1", "--step-time", "250", "--no-cyclic"},
         0.25, {1000, 1250, 1500, 1750}, {0, 0.25, 0.5, 0.75}},
        {"downward by frequency", {"--mode", "stepped", "--from", "2000", "--to", "1000", "--duration", "2", "--step-freq", "250", "--no-cyclic", "--rate", "48000"},
         0.5, {2000, 1750, 1500, 1250}, {0, 0.5, 1.0, 1.5}},
        {"cyclic wrap", {"--mode", "stepped", "--from", "100", "--to", "300", "--duration", "1", "--step-time", "500", "--length", "2.25"},
         0.5, {100, 200, 100, 200, 100}, {0, 0.5, 1.0, 1.5, 2.0}},
        {"file longer than the sweep", {"--mode", "stepped", "--from", "100", "--to", "300", "--duration", "1", "--step-time", "500", "--no-cyclic", "--length", "1.5"},
         0.5, {100, 200}, {0, 0.5}},
        {"gap of 40 ms", {"--mode", "stepped", "--from", "1000", "--to", "2000", "--duration", "1", "--step-time", "250", "--gap", "40", "--length", "1.5"},
         0.25, {1000, 1250, 1500, 1750, 1000, 1250}, {0, 0.25, 0.5, 0.75, 1.0, 1.25}},
        {"octave bands, round again", {"--mode", "bands", "--steps-per-octave", "1", "--from", "100", "--to", "1000", "--step-time", "250", "--length", "1.25"},
         0.25, {125.8925, 251.1886, 501.1872, 1000, 125.8925}, {0, 0.25, 0.5, 0.75, 1.0}},
        {"third-octave bands downward, with a gap", {"--mode", "bands", "--from", "1000", "--to", "500", "--step-time", "250", "--gap", "40", "--length", "1"},
         0.25, {1000, 794.3282, 630.9573, 501.1872}, {0, 0.25, 0.5, 0.75}},
    };
    for (const StairCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RenderJob job = jobOf([&] { auto a = c.args; a.push_back("x.wav"); return a; }());
        const WalkFrame f = frameOf(job);
        const Walk walk = walkSchedule(job.settings, f);
        // ASSERT, because the loop below indexes the walk by the table's length.
        ASSERT_EQ(walk.marks.size(), c.rates.size());
        // One fewer than the marks: the rate the file opens with is no step. This holds while each
        // step outlasts its gap; a silent step has a step block but no mark.
        ASSERT_EQ(walk.stepBlocks.size(), c.rates.size() - 1);
        // The last block start that still leaves room for the final fade. For 44100 frames, 44100
        // - 66 = 44034 lies in block 688, so the fade starts at frame 44032 with 68 frames left
        // for its 66.
        const std::uint64_t pauseBlock = (job.frames - static_cast<std::uint64_t>(f.rampFrames)) / kBlockFrames;
        for (std::size_t k = 0; k < c.rates.size(); ++k) {
            const Mark& m = walk.marks[k];
            EXPECT_EQ(m.kind, Mark::Kind::Step);
            // The band rates in the table are rounded to four decimals, so they can't be compared
            // exactly.
            EXPECT_NEAR(m.rate, c.rates[k], 1e-3) << k;
            const std::uint64_t stepBlock = firstBlockAt(c.starts[k], job.sampleRate);
            if (k > 0) {
                EXPECT_EQ(walk.stepBlocks[k - 1], stepBlock) << k;
            }
            // The gap belongs to no mark. With 40 ms at 44100 Hz the step at 0.25 s is block 173:
            // the old mark ends there, and the new one starts 28 blocks later, at block 201. The
            // first mark has no tone before it and so no gap.
            const std::uint64_t heard = k > 0 ? stepBlock + f.gapBlocks : 0;
            EXPECT_EQ(m.startFrame, heard * kBlockFrames) << k;
            // A mark ends at the next step's block, not where the next mark starts. The last one
            // runs to the fade if cyclic; otherwise the sweep's own end may come first. For a 1 s
            // sweep that end is block 690: a 1 s file stops earlier, at 688, while a 1.5 s file
            // has its fade at 1032 and stops at 690.
            const std::uint64_t end = k + 1 < c.rates.size()
                                          ? firstBlockAt(c.starts[k + 1], job.sampleRate)
                                          : job.settings.cyclic ? pauseBlock
                                                                : std::min(pauseBlock, firstBlockAt(job.settings.duration, job.sampleRate));
            EXPECT_EQ(m.endFrame, end * kBlockFrames) << k;
        }
    }
}

TEST(RenderMarks, AConstantToneIsOneMarkAndASweepOneMarkPerPassWithItsDips) {
    {
        const RenderJob job = jobOf({"--mode", "constant", "--from", "997", "--length", "2", "x.wav"});
        const Walk walk = walkSchedule(job.settings, frameOf(job));
        ASSERT_EQ(walk.marks.size(), 1u);
        EXPECT_EQ(walk.marks[0].kind, Mark::Kind::Tone);
        EXPECT_EQ(walk.marks[0].startFrame, 0u);
        // 88200 - 66 = 88134 frames, cut down to whole blocks of 64: 1377 blocks, frame 88128.
        EXPECT_EQ(walk.marks[0].endFrame, (88200u - 66u) / kBlockFrames * kBlockFrames);
        EXPECT_EQ(markText(walk.marks[0], job.settings), "997 Hz");
    }
    // 500 -> 3000 Hz in 1 s, dips at 1000, 2000 and 3000 Hz of 200 Hz: entered at
    // 900 Hz (0.16 s), left at 1100 Hz (0.24 s), and so on; two and a bit passes.
    const RenderJob job = jobOf({"--from", "500", "--to", "3000", "--duration", "1", "--dips", "--dip-spacing", "1000",
                                 "--dip-width", "200", "--length", "2.2", "--rate", "48000", "x.wav"});
    const Walk walk = walkSchedule(job.settings, frameOf(job));
    std::vector<double> passStarts;
    std::vector<std::pair<double, double>> dips;
    // The walk returns passes and dips in one list, so they are split by kind here; the order
    // within each kind is kept.
    for (const Mark& m : walk.marks) {
        if (m.kind == Mark::Kind::Sweep) {
            passStarts.push_back(m.startFrame / 48000.0);
            EXPECT_EQ(markText(m, job.settings), "sweep 500 Hz to 3000 Hz");
        } else {
            ASSERT_EQ(m.kind, Mark::Kind::Dip);
            dips.push_back({m.startFrame / 48000.0, m.rate});
            EXPECT_LT(m.startFrame, m.endFrame);
        }
    }
    ASSERT_EQ(passStarts.size(), 3u);
    EXPECT_EQ(passStarts[0], 0.0);
    // A pass may start up to one block after its time, hence the tolerance of 64 frames.
    EXPECT_NEAR(passStarts[1], 1.0, 64 / 48000.0);
    EXPECT_NEAR(passStarts[2], 2.0, 64 / 48000.0);
    // A dip is entered at (centre - 100 - 500) / 2500 s into its pass: 1900 Hz gives 0.56 s and
    // 2900 Hz gives 0.96 s. The third pass has one dip, since the next would come at 2.56 s and
    // the file ends at 2.2 s.
    const std::vector<std::pair<double, double>> expected = {{0.16, 1000}, {0.56, 2000}, {0.96, 3000},
                                                             {1.16, 1000}, {1.56, 2000}, {1.96, 3000}, {2.16, 1000}};
    ASSERT_EQ(dips.size(), expected.size());
    for (std::size_t i = 0; i < dips.size(); ++i) {
        EXPECT_NEAR(dips[i].first, expected[i].first, 64 / 48000.0 + 1e-9) << i;
        // Compared exactly, because a dip mark carries the dip's centre and not the rate the sweep
        // has at the mark's first block.
        EXPECT_EQ(dips[i].second, expected[i].second) << i;
    }
    // The schedule agrees: inside each dip mark the volume is the dip level, and after it
    // (but for the last, which the file's end cuts) it is not.
    const std::uint64_t lastEnd = walk.marks.back().endFrame;
    for (const Mark& m : walk.marks) {
        if (m.kind == Mark::Kind::Dip) {
            // Checked at block starts, the grid on which marks begin and end.
            for (std::uint64_t frame = m.startFrame; frame < m.endFrame; frame += kBlockFrames) {
                EXPECT_EQ(evaluateSweep(job.settings, frame / 48000.0).volume, job.settings.dipLevel);
            }
            if (m.endFrame != lastEnd) {
                // endFrame is exclusive: it is the first block start at which the dip is over.
                EXPECT_NE(evaluateSweep(job.settings, m.endFrame / 48000.0).volume, job.settings.dipLevel);
            }
        }
    }
}

// The pass steps at 0, 0.3, 0.6 and 0.9 s with 100, 400, 700 and 1000 Hz, then wraps at 1.0 s. The
// gap of 150 ms is accepted because it is compared with the full step of 300 ms, not with the
// shortened last one.
TEST(RenderMarks, AStepShorterThanTheGapIsSilentAndGetsNoMark) {
    // 1 s in steps of 300 ms: the last step of each pass lasts 100 ms, less than the gap.
    const RenderJob job = jobOf({"--mode", "stepped", "--from", "100", "--to", "1100", "--duration", "1", "--step-time",
                                 "300", "--gap", "150", "--length", "1.4", "x.wav"});
    const Walk walk = walkSchedule(job.settings, frameOf(job));
    std::vector<double> rates;
    // Rounded so that the list can be compared as whole numbers.
    for (const Mark& m : walk.marks) rates.push_back(std::round(m.rate));
    // 1000 Hz (0.9 .. 1.0 s) is never heard, nor 400 Hz from 1.3 s, whose gap outlasts the file.
    EXPECT_EQ(rates, (std::vector<double>{100, 400, 700, 100}));
    // The rate changes at 0.3, 0.6, 0.9, 1.0 and 1.3 s all count, including the two whose tones
    // are never heard.
    EXPECT_EQ(walk.stepBlocks.size(), 5u);
}

// The gate takes the step blocks, the gap's length and the fade's length, all in blocks. For the
// step at block 10 the old rate is held in blocks 10 and 11 while the tone fades out, and blocks
// 12 to 14 stay muted; block 15 sounds again. Changing the rate before the fade ends would make
// the new tone audible inside the gap.
TEST(RenderMarks, TheGapGateMutesTheGapAndHoldsTheRateWhileTheFadeRuns) {
    GapGate gate({10, 30}, 5, 2);
    std::string shown;
    for (std::uint64_t n = 0; n < 40; ++n) {
        const GapGate::State s = gate.at(n);
        // Holding the rate implies muting, so an H in the string below stands for both.
        EXPECT_TRUE(!s.holdRate || s.muted) << n;
        shown += s.holdRate ? 'H' : s.muted ? 'm' : '.';
    }
    EXPECT_EQ(shown, "..........HHmmm...............HHmmm.....");
}

TEST(RenderMarks, GapBlocksRoundUpAndTheFewestFitTwoFadesAndASilence) {
    EXPECT_EQ(gapBlocksFor(0.010, 44100, 64), 7u);  // 441 frames
    // Exactly one block must stay one; a rounding error in the product must not lift it to two.
    EXPECT_EQ(gapBlocksFor(64.0 / 48000.0, 48000, 64), 1u);
    EXPECT_EQ(gapBlocksFor(0.0, 48000, 64), 0u);
    EXPECT_EQ(fadeBlocks(66, 64), 2u);
    // The fade-out's blocks plus one silent block: 66 frames need 2 + 1, 12 need 1 + 1, and 288
    // (4.5 blocks) need 5 + 1. The fade-in comes after the gap and takes none of it.
    EXPECT_EQ(minimumGapBlocks(66, 64), 3u);
    EXPECT_EQ(minimumGapBlocks(12, 64), 2u);   // 8000 Hz
    EXPECT_EQ(minimumGapBlocks(288, 64), 6u);  // 192000 Hz
}

// Rates are rounded to two decimals and lose their trailing zeros, so 19999.999 becomes 20000 and
// 0.004 becomes 0. Times keep six decimals: 11072 / 44100 = 0.2510657 gives 0.251066.
TEST(RenderLabels, TextsAndTimesAreExactAndLocaleFree) {
    const struct {
        double hz;
        const char* text;
    } hertz[] = {{1000, "1000"}, {31.6227766, "31.62"}, {440.98, "440.98"}, {20.5, "20.5"}, {0.004, "0"}, {19999.999, "20000"}};
    for (const auto& h : hertz) EXPECT_EQ(hertzText(h.hz), h.text) << h.hz;
    EXPECT_EQ(secondsText(0, 44100), "0.000000");
    EXPECT_EQ(secondsText(11072, 44100), "0.251066");
    EXPECT_EQ(secondsText(96000, 48000), "2.000000");
    EXPECT_EQ(secondsText(47999, 48000), "0.999979");
    // Default settings are enough here: the step and dip texts come from the mark's rate, while a
    // sweep's text needs the range in the settings.
    const SweepSettings s{};
    const std::vector<Mark> marks = {{Mark::Kind::Step, 0, 24000, 1000.0}, {Mark::Kind::Dip, 24000, 48000, 4000.0}};
    EXPECT_EQ(labelTrack(marks, s, 48000), "0.000000\t0.500000\t1000 Hz\n0.500000\t1.000000\tdip 4000 Hz\n");
    // The second sweep and its dip both start at frame 9 and share one cue point.
    EXPECT_EQ(cueFrames({{Mark::Kind::Sweep, 0, 9, 0}, {Mark::Kind::Dip, 5, 7, 1}, {Mark::Kind::Sweep, 9, 20, 0}, {Mark::Kind::Dip, 9, 12, 1}}),
              (std::vector<std::uint64_t>{0, 5, 9}));
}

// Near means a few slips of the keyboard or an abbreviation: --dur is five letters short of
// --duration and is still matched, while --volume and --x get an empty name, which stands for no
// suggestion.
TEST(RenderSuggest, TheNearestOptionIsSuggestedOnlyWhenNear) {
    const std::vector<std::string> known = {"--length", "--level", "--duration", "--step-freq", "--step-time", "--rate", "--from", "--to", "--dips", "--no-dips", "--gap"};
    const struct {
        const char* given;
        const char* nearest;
    } cases[] = {
        {"--lenght", "--length"}, {"--legnth", "--length"}, {"--lenth", "--length"}, {"--levle", "--level"},
        {"--dur", "--duration"},  {"--stepfreq", "--step-freq"}, {"--rat", "--rate"}, {"--form", "--from"},
        {"--bogus", ""},          {"--volume", ""}, {"--x", ""}, {"--gpa", "--gap"},
    };
    for (const auto& c : cases) EXPECT_EQ(nearestName(c.given, known), c.nearest) << c.given;
    // Swapping two neighbouring letters counts as one edit, not two, which keeps --lenght and
    // --gpa close to their options.
    EXPECT_EQ(editDistance("abcd", "abdc"), 1u);
    EXPECT_EQ(editDistance("", "abc"), 3u);
}

TEST(RenderNewOptions, ReachTheJob) {
    // OUTPUT is "-", which has no extension to choose a format by; the job then gets float
    // samples.
    const RenderJob job = jobOf({"--mode", "stepped", "--gap", "50", "--labels", "l.txt", "--channels", "inverted", "--length", "1", "-"});
    EXPECT_DOUBLE_EQ(job.gapSeconds, 0.05);
    EXPECT_EQ(job.labelsPath, "l.txt");
    EXPECT_EQ(job.channels, RenderJob::Channels::Inverted);
    EXPECT_TRUE(job.toStdout);
    EXPECT_EQ(job.format, FMOD_SOUND_FORMAT_PCMFLOAT);
    // The levels multiply each channel, so -1 turns the right channel's sign and leaves its
    // loudness.
    const struct {
        RenderJob::Channels channels;
        float left, right;
    } levels[] = {{RenderJob::Channels::Both, 1, 1}, {RenderJob::Channels::Left, 1, 0},
                  {RenderJob::Channels::Right, 0, 1}, {RenderJob::Channels::Inverted, 1, -1}};
    for (const auto& l : levels) {
        EXPECT_EQ(outputLevelsOf(l.channels).left, l.left);
        EXPECT_EQ(outputLevelsOf(l.channels).right, l.right);
    }
    EXPECT_EQ(jobOf({"--length", "1", "x.wav"}).channels, RenderJob::Channels::Both);
    EXPECT_EQ(jobOf({"--no-cyclic", "--length", "1", "x.wav"}).settings.cyclic, 0);
    EXPECT_EQ(jobOf({"--dips", "--length", "1", "x.wav"}).settings.dipsEnabled, 1);
    // An explicit 0 means no gap and passes, although a gap of 2 ms is refused as too short for
    // the fade.
    EXPECT_EQ(jobOf({"--mode", "stepped", "--gap", "0", "--length", "1", "x.wav"}).gapSeconds, 0.0);
}

// Each refusal is one line that names the option and the limit, never an engine code.
TEST(RenderNewOptions, RefusalsNameTheOptionAndTheLimit) {
    // The rows also fix limits and precedence. A gap equal to the step is refused (200 ms against
    // the default 200 ms); 2 ms is 88 frames or 2 blocks, below the 3 blocks (4.4 ms) needed at
    // 44100 Hz; 1e39 is beyond the range of a float. In "--from -5" the -5 is a value, so the
    // misspelt option after it is what gets reported.
    const struct {
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {{"--lenght", "3", "out.wav"}, "--lenght: no such option; did you mean --length?"},
        {{"--length", "1", "--bogus"}, "--bogus: no such option"},
        {{"--from", "-5", "--lenhgt", "2", "x.wav"}, "--lenhgt: no such option; did you mean --length?"},
        {{"--length=1", "--levle=3", "x.wav"}, "--levle: no such option; did you mean --level?"},
        {{"-x", "--length", "1", "x.wav"}, "-x: no such option"},
        {{"--gap", "100", "--length", "1", "x.wav"}, "--gap: only --mode stepped and --mode bands have steps to put a gap between"},
        {{"--mode", "stepped", "--gap", "200", "--length", "1", "x.wav"}, "--gap: 200 ms is not shorter than the step, 200 ms"},
        {{"--mode", "stepped", "--step-freq", "500", "--from", "1000", "--to", "2000", "--duration", "1", "--gap", "600", "--length", "1", "x.wav"},
         "--gap: 600 ms is not shorter than the step, 500 ms"},
        {{"--mode", "stepped", "--gap", "2", "--length", "1", "x.wav"}, "--gap: 2 ms leaves no silence between the fades at 44100 Hz; give at least 4.4 ms, or 0"},
        {{"--mode", "stepped", "--gap", "-5", "--length", "1", "x.wav"}, "--gap: '-5' is not a time of 0 ms or more"},
        {{"--mode", "stepped", "--gap", "5ms", "--length", "1", "x.wav"}, "--gap: '5ms' is not a number: it ends at 'ms'"},
        {{"--channels", "left", "--pan", "0.5", "--length", "1", "x.wav"}, "--channels left: the channels are chosen instead of panned; leave --pan at 0"},
        {{"--channels", "mono", "--length", "1", "x.wav"}, "--channels"},
        {{"--labels", "-", "--length", "1", "-"}, "--labels: standard output holds the sound; give the labels a file"},
        {{"--labels", "x.wav", "--length", "1", "x.wav"}, "--labels: the labels file must not be OUTPUT itself"},
        {{"--rate", "500", "--length", "1", "x.wav"}, "--rate: 500 Hz is outside the mix rates, 8000 to 192000 Hz"},
        {{"--rate", "400000", "--length", "1", "x.wav"}, "--rate: 400000 Hz is outside the mix rates, 8000 to 192000 Hz"},
        {{"--level", "1e39", "--length", "1", "x.wav"}, "--level: the number is too large; the level is 0 to 100 %"},
        {{"--dip-level", "-1e39", "--length", "1", "x.wav"}, "--dip-level: the number is too large; the level is 0 to 100 %"},
        {{"--pan", "1e39", "--length", "1", "x.wav"}, "--pan: the number is too large; the pan is -1 to 1"},
        {{"--cyclic", "--no-cyclic", "--length", "1", "x.wav"}, "--cyclic, --no-cyclic: give one of them"},
        {{"--length", "1", "x.mp3"}, "OUTPUT: 'x.mp3' must end in .wav or .flac, or be - for standard output"},
    };
    for (const auto& c : cases) {
        const CommandLine line = read(c.args);
        EXPECT_EQ(line.action, CommandLine::Action::Error) << c.text;
        // rfind from position 0 tests for a prefix, so a row may give just the start of its
        // message, as the --channels mono row does.
        EXPECT_EQ(line.text.rfind(c.text, 0), 0u) << line.text;
        EXPECT_EQ(line.text.find("FMOD"), std::string::npos) << line.text;
        // The --bogus row has no OUTPUT either; the unknown option has to be reported, not the
        // missing file that would distract from it.
        EXPECT_EQ(line.text.find("OUTPUT is required"), std::string::npos) << line.text;
    }
}

TEST(RenderNewOptions, HelpShowsThePairsOfFlagsPlainly) {
    const CommandLine help = read({"--help"});
    ASSERT_EQ(help.action, CommandLine::Action::Help);
    // A flag's stored value in braces is nothing a user can type, so neither form may show up in
    // the help.
    EXPECT_EQ(help.text.find("{false}"), std::string::npos) << help.text;
    EXPECT_EQ(help.text.find("{true}"), std::string::npos);
    for (const char* option : {"--no-cyclic", "--no-dips", "--gap MS", "--labels FILE", "--channels", "inverted"}) {
        EXPECT_NE(help.text.find(option), std::string::npos) << option;
    }
    // Each default is stated at the flag that selects it, and has to agree with the settings a
    // bare command line gives: cyclic on, dips off.
    EXPECT_NE(help.text.find("Циклически: repeat the sweep (the default)"), std::string::npos);
    EXPECT_NE(help.text.find("No dips (the default)"), std::string::npos);
}

}  // namespace
}  // namespace quorvel::render
