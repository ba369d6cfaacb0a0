// The real binary's new outputs: the labels file read back and held against the sound
// and the WAV file's cue points, the gap's silence and fades, the channel choices
// sample for sample, and WAV on standard output.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "RenderRun.h"
#include "bench/quality/QualityAnalysis.h"
#include "render/Renderer.h"

namespace quorvel::rendertest {
namespace {

namespace q = quality;
using testsupport::WavData;

struct Label {
    double start = 0.0;
    double end = 0.0;
    std::string text;
};

// An Audacity label track: three tab-separated fields a line, nothing else.
std::vector<Label> readLabels(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::vector<Label> labels;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t a = line.find('\t');
        const std::size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        EXPECT_NE(b, std::string::npos) << "'" << line << "'";
        if (b == std::string::npos) break;
        EXPECT_EQ(line.find('\r'), std::string::npos);
        Label l;
        l.start = std::stod(line.substr(0, a));
        l.end = std::stod(line.substr(a + 1, b - a - 1));
        l.text = line.substr(b + 1);
        EXPECT_LT(l.start, l.end) << line;
        labels.push_back(l);
    }
    return labels;
}

// The cue points' frames, as libsndfile reads them.
std::vector<std::uint32_t> readCues(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    if (!file) return {};
    std::uint32_t count = 0;
    sf_command(file, SFC_GET_CUE_COUNT, &count, sizeof count);
    std::vector<unsigned char> block(offsetof(SF_CUES, cue_points) + (count + 1) * sizeof(SF_CUE_POINT));
    std::vector<std::uint32_t> frames;
    if (count > 0 && sf_command(file, SFC_GET_CUE, block.data(), static_cast<int>(block.size())) == SF_TRUE) {
        for (std::uint32_t i = 0; i < count; ++i) {
            SF_CUE_POINT point;
            std::memcpy(&point, block.data() + offsetof(SF_CUES, cue_points) + i * sizeof point, sizeof point);
            frames.push_back(point.sample_offset);
        }
    }
    sf_close(file);
    return frames;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

RunResult renderOk(std::vector<std::string> args) {
    const RunResult run = runRender(args);
    EXPECT_EQ(run.exitCode, 0) << run.stdErr;
    EXPECT_EQ(run.stdErr, "");
    return run;
}

// The middle of each label plays the label's frequency, and each label starts at a cue point.
TEST(RenderLabelsFile, EachLabelSaysWhatPlaysAndStartsAtACuePoint) {
    ScratchDir dir;
    const std::string wav = dir.file("steps.wav");
    const std::string labels = dir.file("steps.txt");
    renderOk({"--mode", "stepped", "--from", "500", "--to", "2500", "--duration", "2", "--step-time", "400",
              "--length", "2.6", "--rate", "48000", "--labels", labels, wav});
    const std::vector<Label> marks = readLabels(labels);
    const std::vector<std::string> texts = {"500 Hz", "900 Hz", "1300 Hz", "1700 Hz", "2100 Hz", "500 Hz", "900 Hz"};
    ASSERT_EQ(marks.size(), texts.size());
    const auto sound = readRendered(wav);
    ASSERT_TRUE(sound);
    const std::vector<float> x = sound->channel(0);
    const std::vector<std::uint32_t> cues = readCues(wav);
    ASSERT_EQ(cues.size(), marks.size());
    for (std::size_t k = 0; k < marks.size(); ++k) {
        EXPECT_EQ(marks[k].text, texts[k]) << k;
        if (k + 1 < marks.size()) {
            EXPECT_DOUBLE_EQ(marks[k].end, marks[k + 1].start) << k;
        }
        EXPECT_EQ(cues[k], static_cast<std::uint32_t>(std::lround(marks[k].start * 48000))) << k;
        const double hz = std::stod(texts[k]);
        const double span = marks[k].end - marks[k].start;
        const auto first = static_cast<std::size_t>((marks[k].start + 0.2 * span) * 48000);
        const auto count = static_cast<std::size_t>(0.6 * span * 48000);
        const std::vector<double> part(x.begin() + static_cast<long>(first), x.begin() + static_cast<long>(first + count));
        EXPECT_NEAR(q::measureFrequency(part, 48000, hz), hz, 0.01) << k;
    }
    EXPECT_DOUBLE_EQ(marks.front().start, 0.0);
    EXPECT_NEAR(marks.back().end, 2.6, 0.003);  // the final fade
}

TEST(RenderLabelsFile, AConstantToneAndASweepWithDipsAreLabelledToo) {
    ScratchDir dir;
    renderOk({"--mode", "constant", "--from", "1000", "--length", "1", "--labels", dir.file("c.txt"), dir.file("c.wav")});
    const std::vector<Label> tone = readLabels(dir.file("c.txt"));
    ASSERT_EQ(tone.size(), 1u);
    EXPECT_EQ(tone[0].text, "1000 Hz");
    EXPECT_EQ(readCues(dir.file("c.wav")), std::vector<std::uint32_t>{0});

    renderOk({"--from", "100", "--to", "2100", "--duration", "2", "--no-cyclic", "--dips", "--dip-spacing", "500",
              "--dip-width", "100", "--rate", "48000", "--labels", dir.file("d.txt"), dir.file("d.wav")});
    const std::vector<Label> sweep = readLabels(dir.file("d.txt"));
    std::vector<std::string> texts;
    for (const Label& l : sweep) texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"sweep 100 Hz to 2100 Hz", "dip 500 Hz", "dip 1000 Hz", "dip 1500 Hz", "dip 2000 Hz"}));
    ASSERT_EQ(sweep.size(), 5u);
    std::vector<std::uint32_t> starts;
    for (const Label& l : sweep) starts.push_back(static_cast<std::uint32_t>(std::lround(l.start * 48000)));
    EXPECT_EQ(readCues(dir.file("d.wav")), starts);
    // The dip from 450 to 550 Hz: 0.35 .. 0.45 s, to the block.
    EXPECT_NEAR(sweep[1].start, 0.35, 64 / 48000.0);
    EXPECT_NEAR(sweep[1].end, 0.45, 64 / 48000.0);
}

// The gap: from the step's block the old tone fades out, then the file is exactly
// silent until the label's start, where the new tone fades in; nowhere a click.
TEST(RenderGap, TheFirstMsOfEachLaterStepAreSilentBetweenFades) {
    ScratchDir dir;
    const int rate = 48000;
    renderOk({"--mode", "stepped", "--from", "1000", "--to", "3000", "--duration", "1", "--step-time", "250",
              "--gap", "30", "--no-cyclic", "--rate", "48000", "--level", "90", "--labels", dir.file("g.txt"), dir.file("g.wav")});
    const std::vector<Label> marks = readLabels(dir.file("g.txt"));
    ASSERT_EQ(marks.size(), 4u);
    const auto sound = readRendered(dir.file("g.wav"));
    ASSERT_TRUE(sound);
    const std::vector<float> x = sound->channel(0);
    const int ramp = 72;                          // 1.5 ms at 48 kHz
    const std::size_t gapFrames = 23 * 64;        // 30 ms = 1440 frames, rounded up to 23 blocks
    for (std::size_t k = 1; k < marks.size(); ++k) {
        const auto heard = static_cast<std::size_t>(std::lround(marks[k].start * rate));
        const std::size_t step = heard - gapFrames;
        EXPECT_EQ(step, static_cast<std::size_t>(std::lround(marks[k - 1].end * rate))) << k;
        EXPECT_EQ(step % 64, 0u);
        // The step's block is at most one block after the schedule's step time.
        EXPECT_NEAR(static_cast<double>(step) / rate, 0.25 * static_cast<double>(k), 64.0 / rate + 1e-9);
        for (std::size_t i = step + ramp; i < heard; ++i) {
            ASSERT_EQ(x[i], 0.0f) << "step " << k << ", frame " << i;
        }
        // Before the fade: full level; the fades themselves stay under their ramps.
        double before = 0.0;
        for (std::size_t i = step - 480; i < step; ++i) before = std::max(before, std::fabs(static_cast<double>(x[i])));
        EXPECT_NEAR(before, 0.9, 0.01);
        for (std::size_t i = 0; i < static_cast<std::size_t>(ramp); ++i) {
            const double envelope = 0.9 * static_cast<double>(i + 1) / ramp + 1e-6;
            EXPECT_LE(std::fabs(x[heard + i]), envelope) << "fade in, step " << k;
            EXPECT_LE(std::fabs(x[step + i]), 0.9 - 0.9 * static_cast<double>(i) / ramp + 1e-6) << "fade out, step " << k;
        }
        std::vector<double> tone(x.begin() + static_cast<long>(heard + 2400), x.begin() + static_cast<long>(heard + 7200));
        const double hz = 1000.0 + 500.0 * static_cast<double>(k);
        EXPECT_NEAR(q::measureFrequency(tone, rate, hz), hz, 0.01);
    }
    // No click anywhere: no step between samples beyond the highest tone's slope and a ramp step.
    double jump = 0.0;
    for (std::size_t i = 1; i < x.size(); ++i) jump = std::max(jump, std::fabs(static_cast<double>(x[i]) - x[i - 1]));
    const double pi = std::acos(-1.0);
    EXPECT_LT(jump, 0.9 * 2.0 * pi * 2500.0 / rate + 0.9 / ramp);
}

// left and right silence the other channel; inverted makes the right channel exactly
// the left's negative, sample for sample, as the float file shows.
TEST(RenderChannels, LeftRightAndInvertedAgainstBoth) {
    ScratchDir dir;
    const std::vector<std::string> job = {"--from", "200", "--to", "9000", "--duration", "1", "--no-cyclic", "--level", "70",
                                          "--rate", "44100"};
    auto renderChannels = [&](const std::string& channels, const std::string& format) {
        std::vector<std::string> args = job;
        args.insert(args.end(), {"--channels", channels, "--format", format, dir.file(channels + format + ".wav")});
        renderOk(args);
        return readRendered(dir.file(channels + format + ".wav"));
    };
    const auto both = renderChannels("both", "f32");
    const auto leftOnly = renderChannels("left", "f32");
    const auto rightOnly = renderChannels("right", "f32");
    const auto inverted = renderChannels("inverted", "f32");
    ASSERT_TRUE(both && leftOnly && rightOnly && inverted);
    const std::vector<float> bl = both->channel(0), br = both->channel(1);
    ASSERT_EQ(bl, br);
    double energy = 0.0;
    for (float v : bl) energy += static_cast<double>(v) * v;
    EXPECT_GT(energy / static_cast<double>(bl.size()), 0.2);  // 70 %: an RMS of about 0.49
    EXPECT_EQ(leftOnly->channel(0), bl);
    EXPECT_EQ(leftOnly->channel(1), std::vector<float>(bl.size(), 0.0f));
    EXPECT_EQ(rightOnly->channel(0), std::vector<float>(bl.size(), 0.0f));
    EXPECT_EQ(rightOnly->channel(1), br);
    const std::vector<float> il = inverted->channel(0), ir = inverted->channel(1);
    EXPECT_EQ(il, bl);
    std::size_t negated = 0;
    for (std::size_t i = 0; i < il.size(); ++i) negated += ir[i] == -il[i] ? 1 : 0;
    EXPECT_EQ(negated, il.size());
    // Integer samples carry each channel's own dither: the sum stays within it.
    const auto s16 = renderChannels("inverted", "s16");
    ASSERT_TRUE(s16);
    const std::vector<float> sl = s16->channel(0), sr = s16->channel(1);
    double worst = 0.0;
    for (std::size_t i = 0; i < sl.size(); ++i) worst = std::max(worst, std::fabs(static_cast<double>(sl[i]) + sr[i]));
    EXPECT_LE(worst, 2.0 / 32768.0 + 1e-9);
}

// "-": the same bytes on standard output as in a file, nothing on stderr; with labels
// the stream holds the cue points too.
TEST(RenderStdout, WritesTheSameWavAsAFile) {
    ScratchDir dir;
    for (const char* format : {"f32", "s16"}) {
        const std::vector<std::string> job = {"--mode", "stepped", "--from", "300", "--to", "600", "--duration", "1",
                                              "--step-time", "250", "--no-cyclic", "--format", format};
        std::vector<std::string> toFile = job;
        toFile.push_back(dir.file("file.wav"));
        renderOk(toFile);
        std::vector<std::string> toStdout = job;
        toStdout.insert(toStdout.end(), {"--labels", dir.file("l.txt"), "-"});
        const RunResult run = renderOk(toStdout);
        ASSERT_GT(run.stdOut.size(), 44u);
        EXPECT_EQ(run.stdOut.substr(0, 4), "RIFF");
        { std::ofstream(dir.file("piped.wav"), std::ios::binary) << run.stdOut; }
        const auto piped = readRendered(dir.file("piped.wav"));
        const auto file = readRendered(dir.file("file.wav"));
        ASSERT_TRUE(piped && file);
        EXPECT_EQ(piped->samples, file->samples) << format;
        EXPECT_EQ(piped->encoding, format);
        EXPECT_EQ(readCues(dir.file("piped.wav")).size(), 4u);
        EXPECT_EQ(readLabels(dir.file("l.txt")).size(), 4u);
    }
    // Without labels the stream and the file are the same bytes.
    renderOk({"--length", "0.5", "--format", "s24", dir.file("same.wav")});
    const RunResult run = renderOk({"--length", "0.5", "--format", "s24", "-"});
    EXPECT_EQ(run.stdOut, slurp(dir.file("same.wav")));
}

TEST(RenderStdout, AFailedRenderWritesNothingThere) {
    const RunResult refused = runRender({"--level", "1e39", "--length", "1", "-"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.stdOut, "");
    EXPECT_NE(refused.stdErr.find("--level"), std::string::npos);
    const RunResult unknown = runRender({"--lenght", "1", "-"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.stdOut, "");
    EXPECT_NE(unknown.stdErr.find("did you mean --length?"), std::string::npos) << unknown.stdErr;
}

#ifndef _WIN32
// A reader that goes away early: exit 1, one line, and no temporary file left.
TEST(RenderStdout, AClosedPipeExitsWith1AndLeavesNothing) {
    ScratchDir dir;
    const RunResult run = runRender({"--mode", "constant", "--length", "30", "-"},
                                    {"bash", "-c", "set -o pipefail; TMPDIR=\"" + dir.path().string() +
                                                       "\" \"$0\" \"$@\" | head -c 1000 >/dev/null"});
    EXPECT_EQ(run.exitCode, 1) << run.stdErr;
    EXPECT_EQ(run.stdErr, "quorvel-render: standard output closed or failed before the whole file was written to it\n");
    EXPECT_TRUE(dir.entries().empty());
}
#endif

}  // namespace
}  // namespace quorvel::rendertest
