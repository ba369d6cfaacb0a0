// The engine's noises through the offline writer: seeded renders repeat bit for bit and
// differ between seeds, white noise keeps its sequence without a seed, and type changes
// are crossfaded with the phase carried on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/AudioEngine.h"

namespace {

using quorvel::enginetest::maxStep;
using quorvel::enginetest::OfflineRender;
using quorvel::enginetest::peak;

constexpr int kBlock = 256;
constexpr int kBlocks = 94;  // half a second at 48 kHz

enum class Seeding { None, BeforeCreate, BeforeInit };

// Half a second of `type` at 48 kHz, left channel, seeded as asked.
std::vector<float> renderNoise(int type, Seeding seeding, unsigned long long seed) {
    if (seeding == Seeding::BeforeInit) {
        // A DSP made before init takes the seed at init.
        FMOD::System* system = nullptr;
        FMOD::DSP* dsp = nullptr;
        FMOD::Channel* channel = nullptr;
        const std::string path = quorvel::enginetest::tempPath("seeded-at-init.wav");
        EXPECT_EQ(FMOD_System_Create(&system), FMOD_OK);
        EXPECT_EQ(system->setOutput(FMOD_OUTPUTTYPE_WAVWRITER_NRT), FMOD_OK);
        EXPECT_EQ(system->setDSPBufferSize(kBlock, 2), FMOD_OK);
        EXPECT_EQ(system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &dsp), FMOD_OK);
        EXPECT_EQ(system->setRandomSeed(seed), FMOD_OK);
        EXPECT_EQ(system->init(8, FMOD_INIT_NORMAL, const_cast<char*>(path.c_str())), FMOD_OK);
        EXPECT_EQ(dsp->setParameter(FMOD_DSP_OSCILLATOR_TYPE, static_cast<float>(type)), FMOD_OK);
        EXPECT_EQ(system->playDSP(FMOD_CHANNEL_FREE, dsp, false, &channel), FMOD_OK);
        for (int i = 0; i < kBlocks; ++i) EXPECT_EQ(system->update(), FMOD_OK);
        EXPECT_EQ(system->release(), FMOD_OK);
        const auto data = quorvel::enginetest::readWav(path);
        std::remove(path.c_str());
        EXPECT_TRUE(data.valid) << data.error;
        return data.channel(0);
    }
    OfflineRender r(48000, kBlock);
    if (seeding == Seeding::BeforeCreate) {
        // The seed reaches the DSPs created after it.
        EXPECT_EQ(r.dsp->release(), FMOD_OK);
        EXPECT_EQ(FMOD_System_SetRandomSeed(r.system, seed), FMOD_OK);
        EXPECT_EQ(r.system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &r.dsp), FMOD_OK);
    }
    r.play(440.0f, type);
    r.blocks(kBlocks);
    return r.finish().channel(0);
}

class NoiseSeed : public ::testing::TestWithParam<int> {};

TEST_P(NoiseSeed, TheSameSeedRepeatsBitForBitAndAnotherDiffers) {
    const int type = GetParam();
    const std::vector<float> a = renderNoise(type, Seeding::BeforeCreate, 42);
    ASSERT_EQ(a.size(), static_cast<std::size_t>(kBlocks * kBlock));
    EXPECT_GT(peak(a, 0, a.size()), 0.05);
    EXPECT_EQ(renderNoise(type, Seeding::BeforeCreate, 42), a);
    EXPECT_EQ(renderNoise(type, Seeding::BeforeInit, 42), a);
    EXPECT_NE(renderNoise(type, Seeding::BeforeCreate, 43), a);
    EXPECT_NE(renderNoise(type, Seeding::BeforeCreate, 0), a);
    // Without a seed: the engine's own sequence, the same every run, and not seed 42's.
    const std::vector<float> unseeded = renderNoise(type, Seeding::None, 0);
    EXPECT_EQ(renderNoise(type, Seeding::None, 0), unseeded);
    EXPECT_NE(unseeded, a);
}

INSTANTIATE_TEST_SUITE_P(Types, NoiseSeed, ::testing::Values(5, 6, 7), [](const auto& info) {
    return std::string(info.param == 5 ? "white" : info.param == 6 ? "pink" : "brown");
});

// Without a seed, white noise is the sequence it always was: xorshift64* from a fixed
// state, the top 24 bits of each output as a sample in [-1, 1).
TEST(NoiseSequence, UnseededWhiteNoiseKeepsItsSequence) {
    const std::vector<float> x = renderNoise(5, Seeding::None, 0);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const int ramp = 72;  // 1.5 ms at 48 kHz: the volume ramp from silence
    for (std::size_t i = 0; i < x.size(); ++i) {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        const float expected = static_cast<float>(static_cast<double>((state * 0x2545F4914F6CDD1Dull) >> 40) / 8388608.0 - 1.0);
        if (i >= ramp) {
            ASSERT_EQ(x[i], expected) << "frame " << i;
        }
    }
}

// A tone, the three noises and the tone again, switched at block edges. Each change is
// crossfaded: around a change from or to the smooth signals (a 110 Hz sine, brown noise)
// no step is larger than the signals' own; the sine comes back in its phase, as if it had
// played on; and nothing leaves full scale or is not finite.
TEST(NoiseSwitch, TypeChangesAreCrossfadedAndTheToneKeepsItsPhase) {
    const double rate = 110.0;  // no segment lasts a whole number of its periods
    struct Segment {
        int type;
        int blocks;
    };
    const Segment segments[] = {{0, 20}, {7, 20}, {0, 17}, {6, 15}, {7, 19}, {5, 13}, {0, 21}};
    OfflineRender r(48000, kBlock);
    r.play(static_cast<float>(rate), 0);
    std::vector<std::size_t> changes;
    std::size_t frame = 0;
    for (const Segment& s : segments) {
        ASSERT_EQ(r.dsp->setParameter(FMOD_DSP_OSCILLATOR_TYPE, static_cast<float>(s.type)), FMOD_OK);
        if (frame > 0) changes.push_back(frame);
        r.blocks(s.blocks);
        frame += static_cast<std::size_t>(s.blocks) * kBlock;
    }
    const std::vector<float> x = r.finish().channel(0);
    ASSERT_EQ(x.size(), frame);
    for (float v : x) ASSERT_TRUE(std::isfinite(v));
    EXPECT_LE(peak(x, 0, x.size()), 1.0);

    // The sine's own largest step is 2 pi 110 / 48000 = 0.014; brown noise's is smaller.
    // Without the crossfade the changes sine -> brown and brown -> sine would jump by up
    // to the sine's amplitude.
    const double sineStep = 2.0 * std::numbers::pi * rate / 48000.0;
    for (std::size_t k : {0, 1}) {
        const std::size_t at = changes[k];
        EXPECT_LE(maxStep(x, at - kBlock, at + kBlock), 2.5 * sineStep) << "change at frame " << at;
    }
    // The last sine, after its fade: sin(2 pi f n / fs) from the very first frame's phase.
    const std::size_t back = changes.back() + 72;
    double worst = 0.0;
    for (std::size_t n = back; n < x.size(); ++n) {
        const double expected = std::sin(2.0 * std::numbers::pi * rate * static_cast<double>(n) / 48000.0);
        worst = std::max(worst, std::fabs(x[n] - expected));
    }
    EXPECT_LE(worst, 1e-5);
}

}  // namespace
