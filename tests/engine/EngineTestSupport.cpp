/*
 * Renders oscillator sound to a temporary WAV file through the engine's offline writer, reads it
 * back and measures the samples. An OfflineRender opens the system when built; play starts the
 * tone, blocks advances the mix, and finish releases the system before it reads the file, so
 * nothing can be rendered after it. The measuring functions work on the half-open range from begin
 * to end and do not check it against the vector's size, so callers must keep end within it.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "support/TestPlatform.h"

namespace quorvel::enginetest {

// The process id separates test programs running at once and the counter separates calls within
// one. The stem comes last to keep its extension: "api.wav" may become
// quorvel-engine-12-0-api.wav.
std::string tempPath(const std::string& stem) {
    static std::atomic<int> counter{0};
    const auto name = "quorvel-engine-" + std::to_string(testsupport::processId()) + "-" + std::to_string(counter++) + "-" + stem;
    return (std::filesystem::temp_directory_path() / name).string();
}

OfflineRender::OfflineRender(int rate, int block, int maxChannels)
    : sampleRate(rate), blockFrames(block), path(tempPath("render.wav")) {
    // EXPECT is used because ASSERT returns from the function, which a constructor does not allow.
    EXPECT_EQ(FMOD_System_Create(&system), FMOD_OK);
    EXPECT_EQ(system->setOutput(FMOD_OUTPUTTYPE_WAVWRITER_NRT), FMOD_OK);
    EXPECT_EQ(system->setSoftwareFormat(rate), FMOD_OK);
    EXPECT_EQ(system->setDSPBufferSize(static_cast<unsigned>(block), 2), FMOD_OK);
    EXPECT_EQ(system->init(maxChannels, FMOD_INIT_NORMAL, const_cast<char*>(path.c_str())), FMOD_OK);
    EXPECT_EQ(system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &dsp), FMOD_OK);
}

OfflineRender::~OfflineRender() {
    // After finish the pointer is null and this does nothing; otherwise it ends the writer before
    // the file is removed.
    FMOD_System_Release(system);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Starts paused and unpauses last, so that no block is rendered with the default type or rate.
void OfflineRender::play(float rate, int type, float volume) {
    ASSERT_EQ(system->playDSP(FMOD_CHANNEL_REUSE, dsp, true, &channel), FMOD_OK);
    ASSERT_EQ(dsp->setParameter(FMOD_DSP_OSCILLATOR_TYPE, static_cast<float>(type)), FMOD_OK);
    ASSERT_EQ(dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, rate), FMOD_OK);
    ASSERT_EQ(channel->setVolume(volume), FMOD_OK);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
}

void OfflineRender::blocks(int count) {
    for (int i = 0; i < count; ++i) {
        // One update renders one block: 100 updates of 256 frames give 25600 frames.
        ASSERT_EQ(system->update(), FMOD_OK);
    }
}

WavData readWav(const std::string& path) {
    WavData data;
    if (auto read = testsupport::readWav(path, &data.error)) {
        // Fills just the base part, leaving the members that the derived WavData adds untouched.
        static_cast<testsupport::WavData&>(data) = *std::move(read);
        data.valid = true;
    }
    return data;
}

WavData OfflineRender::finish() {
    EXPECT_EQ(FMOD_System_Release(system), FMOD_OK);
    system = nullptr;
    dsp = nullptr;
    channel = nullptr;
    WavData data = readWav(path);
    EXPECT_TRUE(data.valid) << data.error;
    return data;
}

double rms(const std::vector<float>& x, std::size_t begin, std::size_t end) {
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i) {
        sum += static_cast<double>(x[i]) * x[i];
    }
    return end > begin ? std::sqrt(sum / static_cast<double>(end - begin)) : 0.0;
}

double peak(const std::vector<float>& x, std::size_t begin, std::size_t end) {
    double p = 0.0;
    for (std::size_t i = begin; i < end; ++i) {
        p = std::max(p, std::fabs(static_cast<double>(x[i])));
    }
    return p;
}

double maxStep(const std::vector<float>& x, std::size_t begin, std::size_t end) {
    double s = 0.0;
    // Starts at 1 at the earliest, as x[i - 1] is read; a later begin includes the step into it.
    for (std::size_t i = std::max<std::size_t>(begin, 1); i < end; ++i) {
        s = std::max(s, std::fabs(static_cast<double>(x[i]) - x[i - 1]));
    }
    return s;
}

double mean(const std::vector<float>& x, std::size_t begin, std::size_t end) {
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i) {
        sum += x[i];
    }
    return end > begin ? sum / static_cast<double>(end - begin) : 0.0;
}

std::vector<double> risingCrossings(const std::vector<float>& x, std::size_t begin, std::size_t end) {
    std::vector<double> at;
    for (std::size_t i = std::max<std::size_t>(begin, 1); i < end; ++i) {
        // A sample of exactly zero counts as already risen, so it is not counted twice, and
        // silence gives no crossings.
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double a = x[i - 1];
            const double b = x[i];
            // Linear interpolation: -0.25 at index 9 and 0.75 at index 10 cross at 9.25.
            at.push_back(static_cast<double>(i - 1) + (-a) / (b - a));
        }
    }
    return at;
}

double crossingFrequency(const std::vector<float>& x, std::size_t begin, std::size_t end, double sampleRate) {
    const std::vector<double> at = risingCrossings(x, begin, end);
    if (at.size() < 2) {
        return 0.0;
    }
    // Ten crossings enclose nine periods; spread over 432 samples at 48000 Hz, that is 1000 Hz.
    return static_cast<double>(at.size() - 1) * sampleRate / (at.back() - at.front());
}

double toneAmplitude(const std::vector<float>& x, std::size_t begin, std::size_t end, double frequency,
                     double sampleRate) {
    const std::size_t n = end - begin;
    if (n < 2) {
        return 0.0;
    }
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    double re = 0.0;
    double im = 0.0;
    double windowSum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        // The Hann window fades both ends to zero, so a tone that does not fit the range in whole
        // cycles leaks less into other frequencies.
        const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1));
        const double v = x[begin + i] * hann;
        re += v * std::cos(w * static_cast<double>(i));
        im -= v * std::sin(w * static_cast<double>(i));
        windowSum += hann;
    }
    // A real tone puts half its amplitude at the positive frequency, hence the 2; dividing by the
    // window's sum undoes its attenuation.
    return 2.0 * std::hypot(re, im) / windowSum;
}

}  // namespace quorvel::enginetest
