// Rendered sound through the offline writer: frequency, level, pan, continuity,
// glides, ramps and the safety stage.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "EngineTestSupport.h"
#include "engine/AudioEngine.h"
#include "engine/EngineTesting.h"

namespace {

using namespace quorvel::enginetest;

constexpr double kRate = 48000.0;

// The largest sample-to-sample step of a sine of amplitude `amplitude` at `frequency` Hz.
double sineStep(double frequency, double amplitude = 1.0, double rate = kRate) {
    return amplitude * 2.0 * std::sin(std::numbers::pi * frequency / rate);
}

// Each shape by the ratios of its second and third harmonics to its fundamental.
struct Shape {
    int type;
    double second;
    double third;
};

constexpr Shape kShapes[] = {
    {0, 0.0, 0.0},          // sine
    {1, 0.0, 1.0 / 3.0},    // square
    {2, 0.5, 1.0 / 3.0},    // sawtooth
    {4, 0.0, 1.0 / 9.0},    // triangle
};

TEST(EngineAudio, EachWaveformSoundsAtItsRate) {
    for (const Shape& shape : kShapes) {
        for (const float rate : {60.0f, 440.0f, 3000.0f}) {
            SCOPED_TRACE(::testing::Message() << "type " << shape.type << " at " << rate << " Hz");
            OfflineRender render;
            render.play(rate, shape.type);
            render.blocks(100);
            const WavData wav = render.finish();
            ASSERT_EQ(wav.frames(), 25600u);
            const auto left = wav.channel(0);
            const auto right = wav.channel(1);
            const std::size_t from = 4096;
            const std::size_t to = left.size();
            EXPECT_NEAR(crossingFrequency(left, from, to, kRate), rate, rate * 0.003);
            const double fundamental = toneAmplitude(left, from, to, rate, kRate);
            EXPECT_GT(fundamental, 0.5);
            EXPECT_NEAR(toneAmplitude(left, from, to, 2.0 * rate, kRate) / fundamental, shape.second, 0.03);
            EXPECT_NEAR(toneAmplitude(left, from, to, 3.0 * rate, kRate) / fundamental, shape.third, 0.03);
            // Nothing where no harmonic belongs.
            EXPECT_LT(toneAmplitude(left, from, to, 0.5 * rate, kRate), 0.02);
            EXPECT_LT(toneAmplitude(left, from, to, 1.5 * rate, kRate), 0.02);
            EXPECT_LE(peak(left, 0, to), 1.0);
            EXPECT_EQ(left, right) << "centred: both sides alike";
        }
    }
}

TEST(EngineAudio, NoiseIsBroadAndCentred) {
    OfflineRender render;
    render.play(440.0f, 5);
    render.blocks(100);
    const WavData wav = render.finish();
    const auto left = wav.channel(0);
    const std::size_t from = 4096;
    EXPECT_NEAR(mean(left, from, left.size()), 0.0, 0.03);
    const double level = rms(left, from, left.size());
    EXPECT_GT(level, 0.2);
    EXPECT_LE(peak(left, 0, left.size()), 1.0);
    for (const double f : {440.0, 1000.0, 8000.0}) {
        EXPECT_LT(toneAmplitude(left, from, left.size(), f, kRate), 0.1 * level) << f;
    }
}

TEST(EngineAudio, VolumeSetsTheLevel) {
    for (const float volume : {1.0f, 0.5f, 0.1f, 0.0f}) {
        OfflineRender render;
        render.play(1000.0f, 0, volume);
        render.blocks(40);
        const WavData wav = render.finish();
        const auto left = wav.channel(0);
        EXPECT_NEAR(peak(left, 1024, left.size()), volume, 0.002 + 0.002 * volume) << volume;
        EXPECT_NEAR(rms(left, 1024, left.size()), volume / std::sqrt(2.0), 0.002 + 0.01 * volume) << volume;
    }
}

struct PanCase {
    float pan;
    double left;
    double right;
};

TEST(EngineAudio, PanSplitsTheLevel) {
    const PanCase cases[] = {
        {0.0f, 0.8, 0.8}, {-1.0f, 0.8, 0.0}, {1.0f, 0.0, 0.8}, {0.5f, 0.4, 0.8}, {-0.25f, 0.8, 0.6},
    };
    for (const PanCase& c : cases) {
        OfflineRender render;
        render.play(500.0f, 0, 0.8f);
        ASSERT_EQ(render.channel->setPan(c.pan), FMOD_OK);
        render.blocks(30);
        const WavData wav = render.finish();
        const auto left = wav.channel(0);
        const auto right = wav.channel(1);
        EXPECT_NEAR(peak(left, 1024, left.size()), c.left, 0.003) << c.pan;
        EXPECT_NEAR(peak(right, 1024, right.size()), c.right, 0.003) << c.pan;
    }
}

TEST(EngineAudio, RateChangesKeepThePhase) {
    OfflineRender render;
    const float rates[] = {200.0f, 400.0f, 100.0f, 350.0f, 50.0f, 300.0f, 300.0f};
    render.play(rates[0]);
    render.blocks(4);
    for (const float rate : rates) {
        ASSERT_EQ(render.dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, rate), FMOD_OK);
        render.blocks(3);
    }
    const WavData wav = render.finish();
    const auto left = wav.channel(0);
    // Past the start ramp, every step is one a sine at the highest rate can take;
    // any phase jump would be far larger.
    EXPECT_LE(maxStep(left, 512, left.size()), sineStep(400.0) * 1.01);
    EXPECT_GT(maxStep(left, 512, left.size()), sineStep(400.0) * 0.9);
}

TEST(EngineAudio, ARateChangeGlidesAcrossTheBlock) {
    constexpr int kBlock = 1024;
    OfflineRender render(48000, kBlock);
    render.play(1000.0f);
    render.blocks(6);
    ASSERT_EQ(render.dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, 2000.0f), FMOD_OK);
    render.blocks(3);
    const WavData wav = render.finish();
    const auto left = wav.channel(0);

    // Mean period in each quarter of the gliding block (the 7th): from 48 samples
    // (1000 Hz) down to 24 (2000 Hz), in between on the way; a stepped rate would
    // show one period throughout.
    const std::size_t glide = 6 * kBlock;
    double periods[4];
    for (int q = 0; q < 4; ++q) {
        const auto at = risingCrossings(left, glide + q * kBlock / 4, glide + (q + 1) * kBlock / 4);
        ASSERT_GE(at.size(), 3u);
        periods[q] = (at.back() - at.front()) / static_cast<double>(at.size() - 1);
    }
    EXPECT_GT(periods[0], 40.0);
    EXPECT_LT(periods[3], 27.0);
    EXPECT_GT(periods[0], periods[1]);
    EXPECT_GT(periods[1], periods[2]);
    EXPECT_GT(periods[2], periods[3]);
    EXPECT_NEAR(crossingFrequency(left, glide - kBlock, glide, kRate), 1000.0, 3.0);
    EXPECT_NEAR(crossingFrequency(left, glide + kBlock, left.size(), kRate), 2000.0, 3.0);
}

TEST(EngineAudio, PauseVolumeAndPanChangesAreRamped) {
    constexpr int kBlock = 256;
    constexpr double kTone = 1000.0;
    OfflineRender render(48000, kBlock);
    const int ramp = FMOD::testing::rampFrames(render.system);
    ASSERT_GE(ramp, 48);  // 1 to 2 ms at 48 kHz
    ASSERT_LE(ramp, 96);
    render.play(static_cast<float>(kTone));
    render.blocks(10);
    ASSERT_EQ(render.channel->setPaused(true), FMOD_OK);
    render.blocks(10);  // blocks 10..19 paused
    ASSERT_EQ(render.channel->setPaused(false), FMOD_OK);
    render.blocks(10);  // 20..29 sounding
    ASSERT_EQ(render.channel->setVolume(0.2f), FMOD_OK);
    render.blocks(10);  // 30..39 at 0.2
    ASSERT_EQ(render.channel->setVolume(1.0f), FMOD_OK);
    ASSERT_EQ(render.channel->setPan(1.0f), FMOD_OK);
    render.blocks(10);  // 40..49 right only
    const WavData wav = render.finish();
    const auto left = wav.channel(0);
    const auto right = wav.channel(1);
    auto at = [](int block) { return static_cast<std::size_t>(block * kBlock); };

    // No step anywhere beyond the tone's own plus one ramp step.
    const double bound = sineStep(kTone) + 1.05 / ramp;
    EXPECT_LE(maxStep(left, 0, left.size()), bound);
    EXPECT_LE(maxStep(right, 0, right.size()), bound);

    // Pause: still sounding early in the ramp, silent from its end until the unpause.
    EXPECT_GT(peak(left, at(10), at(10) + ramp / 2), 0.4);
    EXPECT_EQ(peak(left, at(10) + ramp, at(20)), 0.0);
    // Unpause: rising from silence, full level after the ramp.
    EXPECT_LT(std::fabs(left[at(20)]), 2.0 / ramp);
    EXPECT_NEAR(peak(left, at(20) + ramp, at(30)), 1.0, 0.002);
    // Volume dip: down to the new level within the ramp, and it stays there.
    EXPECT_NEAR(peak(left, at(30) + ramp, at(40)), 0.2, 0.002);
    // Pan to the right: the left side fades out, the right rises back to full.
    EXPECT_EQ(peak(left, at(40) + ramp, at(50)), 0.0);
    EXPECT_NEAR(peak(right, at(40) + ramp, at(50)), 1.0, 0.002);
}

TEST(EngineAudio, APausedChannelResumesAtTheRateSetMeanwhile) {
    OfflineRender render;
    render.play(500.0f);
    render.blocks(10);
    ASSERT_EQ(render.channel->setPaused(true), FMOD_OK);
    render.blocks(5);
    ASSERT_EQ(render.dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, 1500.0f), FMOD_OK);
    render.blocks(5);
    ASSERT_EQ(render.channel->setPaused(false), FMOD_OK);
    render.blocks(20);
    const WavData wav = render.finish();
    const auto left = wav.channel(0);
    // From the unpause on the new rate, with no glide from the old one.
    EXPECT_NEAR(crossingFrequency(left, 20 * 256, 21 * 256, kRate), 1500.0, 20.0);
    EXPECT_NEAR(crossingFrequency(left, 21 * 256, left.size(), kRate), 1500.0, 2.0);
}

TEST(EngineAudio, ATypeChangeReachesTheMixAtUpdate) {
    OfflineRender render;
    render.play(500.0f, 0);
    render.blocks(20);
    ASSERT_EQ(render.dsp->setParameter(FMOD_DSP_OSCILLATOR_TYPE, 1.0f), FMOD_OK);
    render.blocks(20);
    const WavData wav = render.finish();
    const auto left = wav.channel(0);
    // A square has a third harmonic of a third of its fundamental; a sine has none.
    EXPECT_LT(toneAmplitude(left, 1024, 20 * 256, 1500.0, kRate), 0.01);
    const double fundamental = toneAmplitude(left, 21 * 256, 40 * 256, 500.0, kRate);
    EXPECT_NEAR(toneAmplitude(left, 21 * 256, 40 * 256, 1500.0, kRate) / fundamental, 1.0 / 3.0, 0.03);
    // The phase carries on through the change.
    EXPECT_NEAR(crossingFrequency(left, 1024, left.size(), kRate), 500.0, 1.0);
}

TEST(EngineAudio, TheMixStaysFiniteAndInRangeWhateverIsPassed) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (const int rate : {8000, 48000, 192000}) {
        OfflineRender render(rate, 64, 32);
        // Thirty-two full-volume squares and saws at every extreme rate and pan.
        const float rates[] = {0.0f, 22000.0f, 21999.0f, 1.0f, 0.001f, 11025.0f, 4000.0f, 7999.0f};
        const float pans[] = {-1.0f, 1.0f, 0.0f, 1e30f};
        for (int i = 0; i < 32; ++i) {
            FMOD::DSP* dsp = i == 0 ? render.dsp : nullptr;
            if (!dsp) {
                ASSERT_EQ(render.system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &dsp), FMOD_OK);
            }
            FMOD::Channel* channel = nullptr;
            ASSERT_EQ(render.system->playDSP(FMOD_CHANNEL_FREE, dsp, false, &channel), FMOD_OK);
            dsp->setParameter(FMOD_DSP_OSCILLATOR_TYPE, (i % 2) ? 1.0f : 2.0f);
            dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, rates[i % 8]);
            dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, kNaN);
            dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, kInf);
            channel->setVolume(1e30f);
            channel->setVolume(kNaN);
            channel->setPan(pans[i % 4]);
            channel->setPan(-kInf);
        }
        render.blocks(30);
        const WavData wav = render.finish();
        ASSERT_EQ(wav.frames(), 30u * 64u);
        bool finiteAndInRange = true;
        for (const float x : wav.samples) {
            finiteAndInRange = finiteAndInRange && std::isfinite(x) && x >= -1.0f && x <= 1.0f;
        }
        EXPECT_TRUE(finiteAndInRange) << rate;
        EXPECT_GT(peak(wav.samples, 0, wav.samples.size()), 0.5) << "it does mix: " << rate;
    }
}

// The program's own sequence: open, a sweep's start and passes, its end, a second
// sweep on the paused channel, close.
TEST(EngineAudio, TheProgramsSequencePlaysOnOneChannel) {
    OfflineRender render;
    ASSERT_EQ(render.dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, 440.0f), FMOD_OK);
    FMOD::Channel* slot = nullptr;
    FMOD::Channel* firstChannel = nullptr;
    for (int sweep = 0; sweep < 2; ++sweep) {
        const float from = sweep == 0 ? 300.0f : 800.0f;
        ASSERT_EQ(render.system->playDSP(FMOD_CHANNEL_REUSE, render.dsp, true, &slot), FMOD_OK);
        if (sweep == 0) {
            firstChannel = slot;
        }
        EXPECT_EQ(slot, firstChannel);
        ASSERT_EQ(slot->setVolume(0.7f), FMOD_OK);
        ASSERT_EQ(render.dsp->setParameter(FMOD_DSP_OSCILLATOR_TYPE, 0.0f), FMOD_OK);
        ASSERT_EQ(slot->setPaused(false), FMOD_OK);
        float volume = 0.0f;
        float frequency = 0.0f;
        float pan = 1.0f;
        ASSERT_EQ(slot->getVolume(&volume), FMOD_OK);
        ASSERT_EQ(slot->getFrequency(&frequency), FMOD_OK);
        ASSERT_EQ(slot->getPan(&pan), FMOD_OK);
        EXPECT_EQ(volume, 0.7f);
        EXPECT_EQ(frequency, 48000.0f);
        EXPECT_EQ(pan, 0.0f);
        ASSERT_EQ(render.dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, from), FMOD_OK);
        ASSERT_EQ(render.dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, from), FMOD_OK);
        render.blocks(1);
        for (int pass = 0; pass < 30; ++pass) {
            ASSERT_EQ(render.dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, from), FMOD_OK);
            ASSERT_EQ(slot->setVolume(0.7f), FMOD_OK);
            render.blocks(1);
        }
        ASSERT_EQ(slot->setPaused(true), FMOD_OK);
        render.blocks(10);
    }
    const WavData wav = render.finish();
    const auto left = wav.channel(0);
    const std::size_t sweepFrames = 41 * 256;
    for (int sweep = 0; sweep < 2; ++sweep) {
        const std::size_t begin = sweep * sweepFrames;
        EXPECT_NEAR(crossingFrequency(left, begin + 512, begin + 31 * 256, kRate), sweep == 0 ? 300.0 : 800.0, 1.0);
        EXPECT_NEAR(peak(left, begin + 512, begin + 31 * 256), 0.7, 0.003);
        EXPECT_EQ(peak(left, begin + 32 * 256, begin + sweepFrames), 0.0) << "paused at the sweep's end";
    }
}

}  // namespace
