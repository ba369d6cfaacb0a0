// Tones, a sweep and dips rendered through the engine's offline WAV writer, driven
// block by block as the sweep worker drives it, and measured from the file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "bench/quality/EngineRender.h"
#include "bench/quality/QualityAnalysis.h"
#include "sweep/SweepSchedule.h"
#include "support/TestPlatform.h"

namespace {

namespace q = quorvel::quality;

constexpr int kRate = 48000;

class EngineQuality : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_folder.path().empty()); }

    // Renders the job and returns the left channel from `skip` seconds on.
    std::vector<double> renderLeft(const q::EngineRenderJob& job, double skip = 0.0) {
        const std::string path = (m_folder.path() / ("render" + std::to_string(m_renders++) + ".wav")).string();
        std::string error;
        EXPECT_TRUE(q::renderThroughEngine(path, job, error)) << error;
        q::WavData wav;
        EXPECT_TRUE(q::readWav(path, wav, error)) << error;
        EXPECT_EQ(wav.channels, 2);
        EXPECT_EQ(wav.sampleRate, job.sampleRate);
        return q::channel(wav, 0, static_cast<std::size_t>(skip * job.sampleRate));
    }

    quorvel::testsupport::TempFolder m_folder{"quorvel-quality-test"};
    int m_renders = 0;
};

struct EngineTone {
    int code;
    float rate;
};

TEST_F(EngineQuality, TonesAreBandLimitedAtTheSetRate) {
    const EngineTone tones[] = {{1, 1000.37f}, {2, 100.37f}, {4, 15003.7f}, {0, 1000.0f}};
    for (const EngineTone& t : tones) {
        q::EngineRenderJob job;
        job.typeCode = t.code;
        job.seconds = 0.1 + 65536.0 / kRate;
        job.drive = [&t](int, double, q::BlockControls& c) { c.rate = t.rate; };
        std::vector<double> x = renderLeft(job, 0.1);
        x.resize(65536);
        const double f0 = static_cast<double>(t.rate);
        if (t.code == 0) {
            EXPECT_LE(q::thdPlusNoiseDb(x, kRate, f0), -130.0);
        } else {
            EXPECT_LE(q::awayFromHarmonicsDb(x, kRate, f0), -110.0) << "type " << t.code;
        }
        EXPECT_NEAR(q::measureFrequency(x, kRate, f0), f0, 0.01) << "type " << t.code;
        EXPECT_LE(q::peakAbs(x), 1.0);
        EXPECT_TRUE(q::allFinite(x));
    }
}

quorvel::SweepSettings linearSweep(float seconds) {
    quorvel::SweepSettings s{};
    s.level = 1.0f;
    s.mode = static_cast<std::int32_t>(quorvel::SweepMode::Smooth);
    s.freqFrom = 1.0f;
    s.freqTo = 22000.0f;
    s.duration = seconds;
    return s;
}

// The worker's pace: the schedule at each block's start, rate set, update. The
// recording follows the schedule within a constant lag and shows no staircase;
// the same schedule held per block does (the measurement's negative control).
TEST_F(EngineQuality, SweepFollowsTheScheduleWithoutAStaircase) {
    const quorvel::SweepSettings settings = linearSweep(3.0f);
    q::EngineRenderJob job;
    job.typeCode = 0;
    job.seconds = 3.0;
    job.blockFrames = 512;
    job.drive = [&settings](int, double t, q::BlockControls& c) {
        const quorvel::SweepPoint p = quorvel::evaluateSweep(settings, t);
        if (!p.finished) c.rate = p.rate;
    };
    const std::vector<double> x = renderLeft(job);
    auto schedule = [&settings](double t) { return static_cast<double>(quorvel::evaluateSweep(settings, t).rate); };
    const double slope = 21999.0 / 3.0;
    const q::SweepFigures f = q::measureSweep(x, kRate, schedule, slope, 0.5, 2.5, 512);
    EXPECT_LE(f.medianErrorHz, 0.1);
    EXPECT_LE(f.staircaseHz, 1.0);
    EXPECT_GE(f.lagSeconds, 0.0);
    EXPECT_LE(f.lagSeconds, 0.05);

    // Held per block: a staircase of about slope * 512 / 48000 Hz.
    std::vector<double> held(x.size());
    double phase = 0.0;
    for (std::size_t i = 0; i < held.size(); ++i) {
        const double rate = schedule(static_cast<double>(i / 512 * 512) / kRate);
        held[i] = std::sin(2.0 * std::numbers::pi * phase);
        phase = std::fmod(phase + rate / kRate, 1.0);
    }
    const q::SweepFigures s = q::measureSweep(held, kRate, schedule, slope, 0.5, 2.5, 512);
    EXPECT_GT(s.staircaseHz, 0.5 * slope * 512 / kRate);
}

// Entering and leaving a dip, pausing and playing again: at 1 kHz and above, no
// edge steps further than the tone itself does, and the dip still falls within 2 ms.
TEST_F(EngineQuality, DipAndPauseEdgesAreRampedAndCrisp) {
    for (double f : {1000.0, 4000.0}) {
        q::EngineRenderJob job;
        job.typeCode = 0;
        job.seconds = 0.6;
        job.drive = [f](int, double t, q::BlockControls& c) {
            c.rate = static_cast<float>(f);
            c.volume = (t >= 0.1 && t < 0.2) ? 0.1f : 1.0f;
            c.paused = (t >= 0.3 && t < 0.4);
        };
        const std::vector<double> x = renderLeft(job);
        const double own = 2.0 * std::sin(std::numbers::pi * f / kRate);
        EXPECT_LE(q::maxJump(x, 0, x.size()), own * 1.001) << f;

        // The fall into the dip, 10 % to 90 % of the way, from the envelope.
        const std::vector<double> e = q::envelope(x);
        std::size_t hi = static_cast<std::size_t>(0.09 * kRate);
        while (hi < e.size() && e[hi] > 1.0 - 0.1 * 0.9) ++hi;
        std::size_t lo = hi;
        while (lo < e.size() && e[lo] > 1.0 - 0.9 * 0.9) ++lo;
        const double fallMs = static_cast<double>(lo - hi) * 1e3 / kRate;
        EXPECT_GT(fallMs, 0.3) << f;  // ramped, not stepped
        EXPECT_LT(fallMs, 2.0) << f;  // and crisp
        // Inside the dip and while paused, the levels are the ones set.
        EXPECT_NEAR(q::peakAbs(std::vector<double>(x.begin() + 0.15 * kRate, x.begin() + 0.19 * kRate)), 0.1, 0.002);
        EXPECT_EQ(q::peakAbs(std::vector<double>(x.begin() + 0.32 * kRate, x.begin() + 0.39 * kRate)), 0.0);
    }
}

}  // namespace
