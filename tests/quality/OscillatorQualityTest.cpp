// The oscillator kernel rendered straight into memory: band limits, frequency,
// peaks, glides, phase continuity, long runs, zero and bad rates, and the noise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <vector>

#include "bench/quality/QualityAnalysis.h"
#include "engine/dsp/Oscillator.h"
#include "engine/dsp/WavetableBank.h"

namespace {

using quorvel::engine::Oscillator;
using quorvel::engine::OscillatorType;
using quorvel::engine::WavetableBank;
using quorvel::engine::WaveShape;
namespace q = quorvel::quality;

constexpr int kBlock = 512;

// Renders `frames` frames at a held rate, in blocks as the mixer does.
std::vector<double> render(OscillatorType type, double rate, std::size_t frames, double sampleRate = 48000.0) {
    Oscillator osc;
    EXPECT_TRUE(osc.prepare(sampleRate));
    osc.setType(type);
    std::vector<float> buf(frames);
    for (std::size_t i = 0; i < frames; i += kBlock) {
        const int n = static_cast<int>(std::min<std::size_t>(kBlock, frames - i));
        osc.render(buf.data() + i, n, rate, rate);
    }
    return {buf.begin(), buf.end()};
}

// Renders a linear glide from `from` to `to` Hz over `frames` frames, each block
// gliding from the rate at its first frame to the rate at its last.
std::vector<double> renderGlide(OscillatorType type, double from, double to, std::size_t frames,
                                double sampleRate = 48000.0) {
    Oscillator osc;
    EXPECT_TRUE(osc.prepare(sampleRate));
    osc.setType(type);
    std::vector<float> buf(frames);
    const double step = (to - from) / static_cast<double>(frames - 1);
    for (std::size_t i = 0; i < frames; i += kBlock) {
        const std::size_t n = std::min<std::size_t>(kBlock, frames - i);
        osc.render(buf.data() + i, static_cast<int>(n), from + step * i, from + step * (i + n - 1));
    }
    return {buf.begin(), buf.end()};
}

struct ToneCase {
    OscillatorType type;
    double rate;
    double sampleRate;
};

void PrintTo(const ToneCase& c, std::ostream* os) {
    *os << "type " << static_cast<int>(c.type) << " at " << c.rate << " Hz, mix rate " << c.sampleRate;
}

class BandLimitedTone : public ::testing::TestWithParam<ToneCase> {};

// Rates that do not divide the mix rate, so that aliases fall between harmonics.
TEST_P(BandLimitedTone, StaysCleanAwayFromHarmonicsAtTheSetFrequency) {
    const ToneCase c = GetParam();
    const std::vector<double> x = render(c.type, c.rate, 1u << 16, c.sampleRate);
    EXPECT_LE(q::awayFromHarmonicsDb(x, c.sampleRate, c.rate), -120.0);
    EXPECT_NEAR(q::measureFrequency(x, c.sampleRate, c.rate), c.rate, 0.01);
    EXPECT_LE(q::peakAbs(x), 1.0);
    EXPECT_TRUE(q::allFinite(x));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BandLimitedTone,
    ::testing::Values(ToneCase{OscillatorType::Square, 100.37, 48000.0},
                      ToneCase{OscillatorType::Square, 5003.7, 48000.0},
                      ToneCase{OscillatorType::Sawtooth, 1000.37, 48000.0},
                      ToneCase{OscillatorType::Sawtooth, 15003.7, 48000.0},
                      ToneCase{OscillatorType::Triangle, 5003.7, 48000.0},
                      ToneCase{OscillatorType::Triangle, 20.13, 48000.0},
                      ToneCase{OscillatorType::Sawtooth, 7001.3, 44100.0},
                      ToneCase{OscillatorType::Square, 21990.7, 44100.0}));

// Band-limited, not dulled: every harmonic below 0.44 of the mix rate is there at
// its ideal level (times the shape's scale), and the even ones of the square and
// triangle are absent.
TEST(BandLimitedTone, KeepsEveryHarmonicBelowNyquistAtItsLevel) {
    const double pi = std::numbers::pi;
    struct Case {
        OscillatorType type;
        WaveShape shape;
        double rate;
        double sampleRate;
    };
    const Case cases[] = {{OscillatorType::Square, WaveShape::Square, 1000.37, 48000.0},
                          {OscillatorType::Sawtooth, WaveShape::Sawtooth, 2503.1, 48000.0},
                          {OscillatorType::Triangle, WaveShape::Triangle, 1700.3, 44100.0}};
    for (const Case& c : cases) {
        const std::vector<double> x = render(c.type, c.rate, 1u << 15, c.sampleRate);
        const double scale = WavetableBank::peakScale(c.shape);
        for (int k = 1; k * c.rate <= 0.44 * c.sampleRate; ++k) {
            double ideal = 0.0;
            if (c.type == OscillatorType::Square) ideal = k % 2 ? 4.0 / (pi * k) : 0.0;
            if (c.type == OscillatorType::Sawtooth) ideal = 2.0 / (pi * k);
            if (c.type == OscillatorType::Triangle) ideal = k % 2 ? 8.0 / (pi * pi * k * k) : 0.0;
            EXPECT_NEAR(q::toneAmplitude(x, c.sampleRate, k * c.rate), scale * ideal, 1e-4)
                << "type " << int(c.type) << " harmonic " << k;
        }
    }
}

// The analysis itself: a naive square is flagged, an exact sine is not.
TEST(QualityAnalysis, SeparatesANaiveSquareFromAnExactSine) {
    const std::size_t n = 1u << 16;
    const double f = 1000.37;
    std::vector<double> naive(n), exact(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double p = std::fmod(f * static_cast<double>(i) / 48000.0, 1.0);
        naive[i] = p < 0.5 ? 1.0 : -1.0;
        exact[i] = std::sin(2.0 * std::numbers::pi * p);
    }
    EXPECT_GT(q::awayFromHarmonicsDb(naive, 48000.0, f), -40.0);
    EXPECT_LT(q::awayFromHarmonicsDb(exact, 48000.0, f), -180.0);
    EXPECT_NEAR(q::measureFrequency(exact, 48000.0, f), f, 1e-4);
}

// Inside a crossfade between two levels both tables sound at once; the pairs
// where the table size doubles take another path. Rates at the middle of a few
// crossfades, both kinds among them.
TEST(BandLimitedTone, StaysCleanInsideCrossfades) {
    const WavetableBank& bank = WavetableBank::instance();
    int sizeChanges = 0;
    for (int level : {3, 20, 35, 41, 47, 61}) {
        const double inc = bank.boundary(level) - 0.25 * (bank.boundary(level) - bank.boundary(level + 1));
        const double rate = inc * 48000.0;
        if (bank.table(WaveShape::Square, level).size != bank.table(WaveShape::Square, level + 1).size) ++sizeChanges;
        for (OscillatorType type : {OscillatorType::Square, OscillatorType::Sawtooth}) {
            const std::vector<double> x = render(type, rate, 1u << 16);
            EXPECT_LE(q::awayFromHarmonicsDb(x, 48000.0, rate), -120.0) << "rate " << rate << " type " << int(type);
        }
    }
    EXPECT_GT(sizeChanges, 0);  // the case list covers a doubling pair
}

// Every shape over the whole range, at both common mix rates: within [-1, 1], finite.
TEST(Oscillator, KeepsEveryShapeWithinFullScaleOverTheWholeRange) {
    for (double sampleRate : {44100.0, 48000.0}) {
        for (OscillatorType type : {OscillatorType::Sine, OscillatorType::Square, OscillatorType::Sawtooth,
                                    OscillatorType::Triangle, OscillatorType::Noise}) {
            const std::vector<double> x = renderGlide(type, 1.0, 22000.0, 96000, sampleRate);
            EXPECT_TRUE(q::allFinite(x));
            EXPECT_LE(q::peakAbs(x), 1.0) << int(type) << " at " << sampleRate;
            EXPECT_GT(q::peakAbs(x), 0.5) << int(type) << " at " << sampleRate;
        }
    }
}

// The sine is sin(2 pi phase) of the summed increments, the rate gliding linearly
// from rateStart at the first frame to rateEnd at the last, across blocks.
TEST(Oscillator, SinePhaseFollowsTheGlideExactly) {
    Oscillator osc;
    ASSERT_TRUE(osc.prepare(48000.0));
    osc.setType(OscillatorType::Sine);
    const double rates[] = {440.0, 9000.0, 9000.0, 17.5, 0.0, 3000.0};
    long double phase = 0.0L;
    std::vector<float> buf(kBlock);
    double worst = 0.0;
    for (int b = 0; b + 1 < static_cast<int>(std::size(rates)); ++b) {
        const double r0 = rates[b];
        const double r1 = rates[b + 1];
        osc.render(buf.data(), kBlock, r0, r1);
        for (int i = 0; i < kBlock; ++i) {
            const double expected = std::sin(2.0 * std::numbers::pi * static_cast<double>(phase));
            worst = std::max(worst, std::fabs(buf[i] - expected));
            const long double rate = r0 + (r1 - r0) * i / static_cast<long double>(kBlock - 1);
            phase += rate / 48000.0L;
            phase -= std::floor(phase);
        }
    }
    EXPECT_LT(worst, 2e-7);
}

// Rendering a stretch in one call or in pieces gives the same samples: the phase
// carries across calls, and each piece glides between the rates at its ends.
TEST(Oscillator, PiecesOfAGlideMatchTheWhole) {
    for (OscillatorType type : {OscillatorType::Sine, OscillatorType::Square, OscillatorType::Triangle}) {
        Oscillator whole, pieces;
        ASSERT_TRUE(whole.prepare(48000.0));
        ASSERT_TRUE(pieces.prepare(48000.0));
        whole.setType(type);
        pieces.setType(type);
        const int n = 1025;
        const double r0 = 30.0, r1 = 19000.0;
        std::vector<float> a(n), b(n);
        whole.render(a.data(), n, r0, r1);
        const double mid = r0 + (r1 - r0) * 512.0 / (n - 1);
        const double next = r0 + (r1 - r0) * 513.0 / (n - 1);
        pieces.render(b.data(), 513, r0, mid);
        pieces.render(b.data() + 513, n - 513, next, r1);
        for (int i = 0; i < n; ++i) ASSERT_NEAR(a[i], b[i], 1e-6) << "frame " << i << " type " << int(type);
    }
}

// Jumping the rate between blocks never jumps the waveform: the step across each
// boundary is no larger than the faster tone's own largest step.
TEST(Oscillator, RateChangesNeverJumpThePhase) {
    const double rates[] = {200.0, 1900.0, 300.0, 2100.0, 500.0};
    for (OscillatorType type : {OscillatorType::Sine, OscillatorType::Triangle}) {
        Oscillator osc;
        ASSERT_TRUE(osc.prepare(48000.0));
        osc.setType(type);
        std::vector<float> buf(4 * kBlock);
        for (int b = 0; b < 4; ++b) osc.render(buf.data() + b * kBlock, kBlock, rates[b + 1], rates[b + 1]);
        for (int b = 1; b < 4; ++b) {
            const std::size_t at = static_cast<std::size_t>(b) * kBlock;
            const double fastest = std::max(rates[b], rates[b + 1]) / 48000.0;
            // Sine: 2 sin(pi f / fs). Triangle: slope 4 f / fs, plus its ringing.
            const double bound = type == OscillatorType::Sine ? 2.0 * std::sin(std::numbers::pi * fastest) + 1e-6
                                                              : 4.0 * fastest * 1.2;
            EXPECT_LE(std::fabs(buf[at] - buf[at - 1]), bound) << "block " << b << " type " << int(type);
        }
    }
}

// After twenty minutes of tone the frequency is as exact as at the start.
TEST(Oscillator, FrequencyStaysExactAfterALongRun) {
    Oscillator osc;
    ASSERT_TRUE(osc.prepare(48000.0));
    osc.setType(OscillatorType::Square);
    const double rate = 5003.7;
    std::vector<float> buf(8192);
    const long total = 20L * 60L * 48000L;
    for (long done = 0; done < total; done += 8192) osc.render(buf.data(), 8192, rate, rate);
    std::vector<float> tail(1u << 16);
    osc.render(tail.data(), static_cast<int>(tail.size()), rate, rate);
    std::vector<double> x(tail.begin(), tail.end());
    EXPECT_NEAR(q::measureFrequency(x, 48000.0, rate), rate, 0.001);
    EXPECT_LE(q::awayFromHarmonicsDb(x, 48000.0, rate), -120.0);
}

// 0 Hz holds the waveform where it stands; a bad rate (negative, NaN, infinite)
// does the same; the tone resumes from there without a jump.
TEST(Oscillator, ZeroAndBadRatesHoldAConstant) {
    const double bad[] = {0.0, -50.0, std::nan(""), -INFINITY, INFINITY};
    for (OscillatorType type : {OscillatorType::Sine, OscillatorType::Square, OscillatorType::Sawtooth,
                                OscillatorType::Triangle}) {
        for (double rate : bad) {
            Oscillator osc;
            ASSERT_TRUE(osc.prepare(48000.0));
            osc.setType(type);
            std::vector<float> buf(kBlock);
            osc.render(buf.data(), kBlock, 1000.0, 1000.0);
            const std::vector<double> playing(buf.begin(), buf.end());
            const double ownStep = q::maxJump(playing, 0, playing.size());
            const float before = buf[kBlock - 1];
            osc.render(buf.data(), kBlock, rate, rate);
            for (float v : buf) {
                ASSERT_TRUE(std::isfinite(v)) << int(type) << " " << rate;
                ASSERT_EQ(v, buf[0]) << int(type) << " " << rate;
            }
            // The held value is where the tone was one frame on: no jump.
            EXPECT_LE(std::fabs(buf[0] - before), ownStep * 1.1 + 1e-6) << int(type) << " " << rate;
        }
    }
}

// A rate above the mix rate's Nyquist (possible only below 44.1 kHz) is silent
// for the band-limited shapes rather than folded back.
TEST(Oscillator, ShapesAboveNyquistFadeToSilence) {
    for (OscillatorType type : {OscillatorType::Square, OscillatorType::Sawtooth, OscillatorType::Triangle}) {
        const std::vector<double> above = render(type, 20000.0, 4096, 32000.0);
        EXPECT_EQ(q::peakAbs(above), 0.0) << int(type);
        // Just below Nyquist the fundamental still sounds, at its full level.
        const std::vector<double> below = render(type, 15000.0, 4096, 32000.0);
        EXPECT_GT(q::peakAbs(below), 0.5) << int(type);
    }
}

TEST(Oscillator, NoiseIsFullScaleFlatAndTheSameEveryRun) {
    const std::size_t n = 1u << 18;
    const std::vector<double> a = render(OscillatorType::Noise, 440.0, n);
    const std::vector<double> b = render(OscillatorType::Noise, 9000.0, n);
    EXPECT_EQ(a, b);  // fixed seed; the rate plays no part
    double sum = 0.0;
    double squares = 0.0;
    for (double v : a) {
        ASSERT_GE(v, -1.0);
        ASSERT_LE(v, 1.0);
        sum += v;
        squares += v * v;
    }
    EXPECT_NEAR(std::sqrt(squares / n), 1.0 / std::sqrt(3.0), 0.005);
    EXPECT_NEAR(sum / n, 0.0, 0.01);
    for (double level : q::bandLevelsDb(a, 16)) EXPECT_NEAR(level, 0.0, 0.5);
}

}  // namespace
