// Pink and brown noise: rendered through the engine's offline WAV writer and measured
// from the file (slope over the third-octave bands, level, DC), and the kernel alone
// rendered for ten minutes into memory for its peak.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/quality/EngineRender.h"
#include "bench/quality/QualityAnalysis.h"
#include "engine/dsp/ColouredNoise.h"
#include "engine/dsp/Oscillator.h"
#include "support/TestPlatform.h"

namespace {

namespace q = quorvel::quality;
using quorvel::engine::Oscillator;
using quorvel::engine::OscillatorType;

struct Colour {
    const char* name;
    int typeCode;
    double slopeDbPerOctave;  // of the power density
};

const Colour kColours[] = {
    {"pink", 6, -10.0 * std::log10(2.0)},
    {"brown", 7, -20.0 * std::log10(2.0)},
};

class NoiseQuality : public ::testing::TestWithParam<Colour> {
protected:
    void SetUp() override { ASSERT_FALSE(m_folder.path().empty()); }

    std::vector<double> renderLeft(const q::EngineRenderJob& job) {
        const std::string path = (m_folder.path() / (std::string(GetParam().name) + ".wav")).string();
        std::string error;
        EXPECT_TRUE(q::renderThroughEngine(path, job, error)) << error;
        q::WavData wav;
        EXPECT_TRUE(q::readWav(path, wav, error)) << error;
        return q::channel(wav, 0, 0);
    }

    quorvel::testsupport::TempFolder m_folder{"quorvel-noise-test"};
};

// The figure the benchmark reports: 60 s at 48 kHz (the engine's own sequence), the
// third-octave bands from 20 Hz to 20 kHz within 0.5 dB of the ideal slope. A band's
// estimate scatters by about 0.22 dB (pink) and 0.27 dB (brown), one sigma, in the 20 Hz
// band at this length, whatever the generator; the filters themselves are within 0.011 dB.
TEST_P(NoiseQuality, SixtySecondsFollowTheSlopeAtTheStatedLevelWithoutDc) {
    const Colour& c = GetParam();
    q::EngineRenderJob job;
    job.typeCode = c.typeCode;
    job.seconds = 60.0;
    job.sampleRate = 48000;
    const std::vector<double> x = renderLeft(job);
    ASSERT_GE(x.size(), 60u * 48000u);
    ASSERT_TRUE(q::allFinite(x));

    const q::BandSlope slope = q::thirdOctaveSlope(x, 48000.0, c.slopeDbPerOctave, 20.0, 20000.0);
    ASSERT_EQ(slope.midHz.size(), 31u);
    std::printf("%s: worst third-octave deviation %.3f dB\n", c.name, slope.worstDb);
    EXPECT_LE(slope.worstDb, 0.5) << c.name;

    const double level = 20.0 * std::log10(q::rms(x));
    EXPECT_NEAR(level, quorvel::engine::kNoiseRmsDbfs, 0.25) << c.name;
    // The mean of a zero-mean noise over 60 s: far below the level (DC would show here).
    EXPECT_LE(std::fabs(q::mean(x)), 0.01 * q::rms(x)) << c.name;
    EXPECT_LT(q::peakAbs(x), 1.0);
}

// The slope without the scatter of one render: the band deviations averaged over eight
// seeds, 60 s each, of the kernel alone. A tilt or a ripple of the filters of 0.3 dB
// shows here; chance alone stays near 0.1 dB.
TEST_P(NoiseQuality, TheSlopeHoldsOnAverageOverSeeds) {
    const Colour& c = GetParam();
    constexpr int kSeeds = 8;
    std::vector<double> sum;
    std::vector<double> x(60 * 48000);
    for (int seed = 1; seed <= kSeeds; ++seed) {
        Oscillator osc;
        osc.setNoiseSeed(static_cast<std::uint64_t>(seed));
        ASSERT_TRUE(osc.prepare(48000.0));
        osc.setType(static_cast<OscillatorType>(c.typeCode));
        std::vector<float> block(512);
        for (std::size_t done = 0; done < x.size(); done += block.size()) {
            osc.render(block.data(), static_cast<int>(block.size()), 0.0, 0.0);
            for (std::size_t i = 0; i < block.size() && done + i < x.size(); ++i) x[done + i] = block[i];
        }
        const q::BandSlope slope = q::thirdOctaveSlope(x, 48000.0, c.slopeDbPerOctave, 20.0, 20000.0);
        sum.resize(slope.deviationDb.size(), 0.0);
        for (std::size_t b = 0; b < sum.size(); ++b) sum[b] += slope.deviationDb[b] / kSeeds;
    }
    ASSERT_EQ(sum.size(), 31u);
    double worst = 0.0;
    for (double d : sum) worst = std::max(worst, std::fabs(d));
    std::printf("%s: worst band deviation averaged over %d seeds %.3f dB\n", c.name, kSeeds, worst);
    EXPECT_LE(worst, 0.3) << c.name;
}

// Other mix rates use their own fitted filters: the slope holds there too (a shorter,
// looser check, since the rates carry less weight).
TEST_P(NoiseQuality, OtherMixRatesKeepTheSlope) {
    const Colour& c = GetParam();
    for (const int rate : {44100, 96000}) {
        q::EngineRenderJob job;
        job.typeCode = c.typeCode;
        job.seconds = 30.0;
        job.sampleRate = rate;
        job.seeded = true;
        job.seed = 7;
        const std::vector<double> x = renderLeft(job);
        const q::BandSlope slope = q::thirdOctaveSlope(x, rate, c.slopeDbPerOctave, 25.0, 20000.0);
        EXPECT_LE(slope.worstDb, 0.75) << c.name << " at " << rate << " Hz";
        EXPECT_NEAR(20.0 * std::log10(q::rms(x)), quorvel::engine::kNoiseRmsDbfs, 0.3) << c.name << " at " << rate;
    }
}

// Ten minutes of the kernel alone (the mixer would clamp to full scale and hide an
// overshoot): every sample finite and within +-1, at the lowest and highest usual rates.
TEST_P(NoiseQuality, TenMinutesStayWithinFullScale) {
    const Colour& c = GetParam();
    for (const double rate : {44100.0, 192000.0}) {
        Oscillator osc;
        ASSERT_TRUE(osc.prepare(rate));
        osc.setType(static_cast<OscillatorType>(c.typeCode));
        std::vector<float> block(4096);
        const long frames = static_cast<long>(600.0 * rate);
        float peak = 0.0f;
        bool finite = true;
        for (long done = 0; done < frames; done += static_cast<long>(block.size())) {
            osc.render(block.data(), static_cast<int>(block.size()), 1000.0, 1000.0);
            for (float v : block) {
                finite = finite && std::isfinite(v);
                peak = std::max(peak, std::fabs(v));
            }
        }
        std::printf("%s at %.0f Hz: 10-minute peak %.3f (%.2f dBFS)\n", c.name, rate, peak, 20.0 * std::log10(peak));
        EXPECT_TRUE(finite);
        EXPECT_LT(peak, 1.0f) << c.name << " at " << rate;
    }
}

INSTANTIATE_TEST_SUITE_P(Colours, NoiseQuality, ::testing::ValuesIn(kColours),
                         [](const ::testing::TestParamInfo<Colour>& info) { return std::string(info.param.name); });

}  // namespace
