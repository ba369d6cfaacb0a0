// The same settings through both paths: the file that quorvel-render writes, and the
// live path, the sweep worker on the engine's real-time writer as the dialog would
// run it. Both are measured alike and must agree. Real time: these run alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "RenderRun.h"
#include "audio/AudioLifetime.h"
#include "bench/quality/QualityAnalysis.h"
#include "render/RenderOptions.h"
#include "sweep/SweepOwner.h"
#include "sweep/SweepWorker.h"

namespace quorvel::rendertest {
namespace {

namespace q = quality;
using testsupport::WavData;

// One rate for both paths, so a frame index means the same time in either recording and no
// resampling stands between them.
constexpr int kRate = 48000;

// Stands in for the message boxes: an error reported by the engine fails the test instead of
// waiting for someone to click.
class NoBoxes final : public MessageSink {
public:
    void showAudioError(const std::string& text) override { ADD_FAILURE() << text; }
    void showVersionError(const std::string& text) override { ADD_FAILURE() << text; }
};

// Steps over interleaved stereo, two samples to a frame, so it relies on both recordings having
// two channels.
std::vector<double> left(const WavData& wav) {
    std::vector<double> x;
    for (std::size_t i = 0; i < wav.frames(); ++i) x.push_back(wav.samples[i * 2]);
    return x;
}

// From the first sample above a twentieth of full scale on.
std::vector<double> fromOnset(const std::vector<double>& x) {
    // The two recordings have different stretches of silence before the tone, and cutting at the
    // onset gives them a common time zero. The threshold has to stay below the level a test plays.
    // If nothing exceeds it the result is empty, which slice then reports.
    const auto onset = std::find_if(x.begin(), x.end(), [](double v) { return std::fabs(v) > 0.05; });
    return std::vector<double>(onset, x.end());
}

// Times count in seconds from the onset. A recording that is too short adds a failure and gives an
// empty vector, so the tone and step tests assert that it is not empty before they measure.
std::vector<double> slice(const std::vector<double>& x, double from, double seconds) {
    const auto first = static_cast<std::size_t>(from * kRate);
    const auto count = static_cast<std::size_t>(seconds * kRate);
    if (first + count > x.size()) {
        ADD_FAILURE() << "the recording is too short";
        return {};
    }
    return std::vector<double>(x.begin() + static_cast<long>(first), x.begin() + static_cast<long>(first + count));
}

// Either vector stays empty when its path failed, so a caller has to check before measuring.
struct BothPaths {
    SweepSettings settings{};
    std::vector<double> file;  // left channel from the tone's onset
    std::vector<double> live;
};

// Renders `args` with the binary, then runs the same settings through the worker for
// `seconds` (a one-shot sweep ends by itself before that).
BothPaths renderBoth(std::vector<std::string> args, double seconds) {
    BothPaths both;
    ScratchDir dir;
    std::vector<std::string> full = args;
    full.insert(full.end(), {"--rate", std::to_string(kRate), dir.file("file.wav")});
    const RunResult run = runRender(full);
    EXPECT_EQ(run.exitCode, 0) << run.stdErr;
    if (const auto wav = readRendered(dir.file("file.wav"))) {
        both.file = fromOnset(left(*wav));
    }

    // The program name is added only now: runRender took the arguments without it, while the
    // in-process reader expects it first. Using the same list gives the live path exactly the
    // settings of the file.
    full.insert(full.begin(), "quorvel-render");
    const render::CommandLine line = render::readCommandLine(full);
    EXPECT_EQ(line.action, render::CommandLine::Action::Render) << line.text;
    both.settings = line.job.settings;

    SweepOwner owner;
    NoBoxes sink;
    AudioOutputChoice choice;
    // FMOD's WAV writer runs at the pace of a real device, so the worker's timing is exercised as
    // it would be with a sound card, and the result can still be read back.
    choice.output = FMOD_OUTPUTTYPE_WAVWRITER;
    choice.wavPath = dir.file("live.wav");
    choice.sampleRate = kRate;
    choice.blockFrames = 256;
    choice.blockCount = 2;
    // A refused engine leaves the live vector empty, which the callers' checks turn into a
    // failure.
    if (!openAudioEngine(owner, sink, choice)) {
        return both;
    }
    // The settings have to be in the owner before the worker is built, because the worker is given
    // nothing but the owner.
    owner.m_settings = both.settings;
    {
        // The inner braces destroy the worker before closeAudioEngine runs, so it does not outlive
        // the engine it plays on.
        SweepWorker worker(&owner);
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // Two ways out: a one-shot sweep ends its own thread, while a constant tone has no end and
        // runs until the deadline. The steady clock keeps changes of the system time out of the
        // wait.
        while (!worker.threadEnded() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The engine is closed before live.wav is read, since it is the engine that writes the file.
    closeAudioEngine(owner, sink);
    if (const auto wav = readRendered(dir.file("live.wav"))) {
        both.live = fromOnset(left(*wav));
    }
    return both;
}

class RenderLiveTone : public ::testing::TestWithParam<const char*> {};

// Both slices run from 0.3 to 0.98 s after the onset, inside the 1.3 s that are played and clear
// of the ramps.
TEST_P(RenderLiveTone, AConstantToneMatchesTheLivePath) {
    const std::string waveform = GetParam();
    const BothPaths both = renderBoth(
        {"--waveform", waveform, "--mode", "constant", "--from", "1000.37", "--level", "50", "--length", "1.3"}, 1.3);
    const std::vector<double> file = slice(both.file, 0.3, 0.68);
    const std::vector<double> live = slice(both.live, 0.3, 0.68);
    ASSERT_FALSE(file.empty() || live.empty());
    // Two runs of noise need not match sample by sample, so loudness and spectrum are compared
    // instead: RMS within 2 %, about 0.17 dB, and each band within 1 dB.
    if (waveform == "noise") {
        auto rms = [](const std::vector<double>& x) {
            double sum = 0.0;
            for (double v : x) sum += v * v;
            return std::sqrt(sum / static_cast<double>(x.size()));
        };
        EXPECT_NEAR(rms(file), rms(live), 0.02 * rms(live));
        const std::vector<double> fileBands = q::bandLevelsDb(file, 8);
        const std::vector<double> liveBands = q::bandLevelsDb(live, 8);
        for (std::size_t b = 0; b < fileBands.size(); ++b) {
            EXPECT_NEAR(fileBands[b], liveBands[b], 1.0) << "band " << b;
        }
        return;
    }
    const double f0 = 1000.37f;
    EXPECT_NEAR(q::measureFrequency(file, kRate, f0), q::measureFrequency(live, kRate, f0), 1e-3);
    EXPECT_NEAR(q::toneAmplitude(file, kRate, f0), q::toneAmplitude(live, kRate, f0), 1e-4);
    if (waveform == "sine") {
        EXPECT_LT(q::thdPlusNoiseDb(file, kRate, f0), -130.0);
        EXPECT_LT(q::thdPlusNoiseDb(live, kRate, f0), -130.0);
    } else {
        EXPECT_LT(q::awayFromHarmonicsDb(file, kRate, f0), -115.0);
        EXPECT_LT(q::awayFromHarmonicsDb(live, kRate, f0), -115.0);
        // The same shape: the third harmonic at the same level in both.
        EXPECT_NEAR(q::toneAmplitude(file, kRate, 3 * f0), q::toneAmplitude(live, kRate, 3 * f0), 1e-4);
    }
}

INSTANTIATE_TEST_SUITE_P(Waveforms, RenderLiveTone,
                         ::testing::Values("sine", "square", "sawtooth", "triangle", "noise"),
                         [](const auto& info) { return std::string(info.param); });

TEST(RenderLive, ASmoothSweepMatchesTheLivePathUpToItsStartTime) {
    const BothPaths both = renderBoth({"--from", "500", "--to", "2500", "--duration", "1.5", "--no-cyclic"}, 2.0);
    const std::vector<double> file = q::instantaneousFrequency(both.file, kRate, 240);
    const std::vector<double> live = q::instantaneousFrequency(both.live, kRate, 240);
    // The loops below index both curves up to 1.4 s, so both have to be at least that long.
    ASSERT_GT(file.size(), static_cast<std::size_t>(1.4 * kRate));
    ASSERT_GT(live.size(), static_cast<std::size_t>(1.4 * kRate));
    // The live path starts its clock a little after the tone's onset: one constant
    // offset in time, the same along the whole sweep.
    const double slope = 2000.0 / 1.5;
    std::vector<double> offsets;
    for (std::size_t i = kRate / 10; i < static_cast<std::size_t>(1.4 * kRate); i += 480) {
        // On a straight sweep a difference in Hz is a shift in time. At 1333 Hz/s, a file that
        // reads 20 Hz higher is 15 ms ahead.
        offsets.push_back((file[i] - live[i]) / slope);
    }
    // The median ignores a few bad frequency readings that would pull a mean. nth_element puts
    // just the middle value in place, and the order of the rest does not matter.
    std::nth_element(offsets.begin(), offsets.begin() + static_cast<long>(offsets.size() / 2), offsets.end());
    const double offset = offsets[offsets.size() / 2];
    EXPECT_LT(std::fabs(offset), 0.05) << "seconds";
    std::vector<double> residual;
    for (std::size_t i = kRate / 10; i < static_cast<std::size_t>(1.4 * kRate); i += 480) {
        // What is left after taking out the common shift. A different slope or a stall on one path
        // does not cancel and shows up here. The limit of 2 Hz below corresponds to 1.5 ms.
        residual.push_back(std::fabs(file[i] - live[i] - offset * slope));
    }
    std::nth_element(residual.begin(), residual.begin() + static_cast<long>(residual.size() / 2), residual.end());
    EXPECT_LT(residual[residual.size() / 2], 2.0) << "Hz";
}

TEST(RenderLive, StepsOfTimeMatchTheLivePath) {
    const BothPaths both = renderBoth({"--mode", "stepped", "--from", "600", "--to", "1600", "--step-time", "400",
                                       "--duration", "2", "--no-cyclic"},
                                      2.5);
    for (int k = 0; k < 5; ++k) {
        const std::vector<double> file = slice(both.file, 0.4 * k + 0.1, 0.2);
        const std::vector<double> live = slice(both.live, 0.4 * k + 0.1, 0.2);
        ASSERT_FALSE(file.empty() || live.empty());
        const double expected = 600.0 + 200.0 * k;
        EXPECT_NEAR(q::measureFrequency(file, kRate, expected), expected, 0.01) << k;
        EXPECT_NEAR(q::measureFrequency(live, kRate, expected), expected, 0.01) << k;
    }
}

// 1000 Hz in steps of 250 Hz makes 4 steps of 0.5 s: 400, 650, 900 and 1150 Hz. The slices keep
// 150 ms away from each change of rate.
TEST(RenderLive, StepsOfFrequencyMatchTheLivePath) {
    const BothPaths both = renderBoth(
        {"--mode", "stepped", "--from", "400", "--to", "1400", "--step-freq", "250", "--duration", "2", "--no-cyclic"},
        2.5);
    for (int k = 0; k < 4; ++k) {
        const std::vector<double> file = slice(both.file, 0.5 * k + 0.15, 0.2);
        const std::vector<double> live = slice(both.live, 0.5 * k + 0.15, 0.2);
        ASSERT_FALSE(file.empty() || live.empty());
        const double expected = 400.0 + 250.0 * k;
        EXPECT_NEAR(q::measureFrequency(file, kRate, expected), expected, 0.01) << k;
        EXPECT_NEAR(q::measureFrequency(live, kRate, expected), expected, 0.01) << k;
    }
}

TEST(RenderLive, DipsMatchTheLivePath) {
    const BothPaths both = renderBoth({"--from", "100", "--to", "2100", "--duration", "2", "--no-cyclic", "--dips",
                                       "--dip-spacing", "500", "--dip-width", "100", "--dip-level", "20", "--level", "80"},
                                      2.5);
    auto dipTime = [](const std::vector<double>& x, double* dipLevel) {
        // Leaves out the start and the end of the sweep, where the fades also pass below 0.5 and
        // would count as dips.
        const std::vector<double> e = q::envelope(slice(x, 0.05, 1.9));
        std::vector<double> inside;
        for (double v : e) {
            // 0.5 lies halfway between the normal level of 0.8 and the dip's 0.2, so about half of
            // each ramp counts as dip.
            if (v < 0.5) inside.push_back(v);
        }
        // The median is the level of the dip's floor, since the ramp samples are the minority.
        // With no sample inside, the range is empty, this call does nothing, and the next line
        // reports 0.
        std::nth_element(inside.begin(), inside.begin() + static_cast<long>(inside.size() / 2), inside.end());
        *dipLevel = inside.empty() ? 0.0 : inside[inside.size() / 2];
        return static_cast<double>(inside.size()) / kRate;
    };
    double fileLevel = 0.0;
    double liveLevel = 0.0;
    const double fileTime = dipTime(both.file, &fileLevel);
    const double liveTime = dipTime(both.live, &liveLevel);
    EXPECT_NEAR(fileTime, 0.4, 0.01) << "four dips of 100 Hz at 1000 Hz/s";
    EXPECT_NEAR(liveTime, fileTime, 0.03);
    EXPECT_NEAR(fileLevel, 0.2, 0.002);
    EXPECT_NEAR(liveLevel, fileLevel, 0.002);
}

}  // namespace
}  // namespace quorvel::rendertest
