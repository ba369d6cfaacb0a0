// Shared helpers of the engine tests: an offline render through the engine's
// one-block-per-update WAV writer, and a few measurements of the rendered signal.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/AudioEngine.h"
#include "support/WavReader.h"

namespace quorvel::enginetest {

// An engine's file read back. `valid` is false, and `error` says why, when the file
// is missing or unreadable or its header's sizes do not fit its length.
struct WavData : testsupport::WavData {
    bool valid = false;
    std::string error;
};
WavData readWav(const std::string& path);

// A path in the temporary directory that no other test uses.
std::string tempPath(const std::string& stem);

// One system with the offline writer, one oscillator DSP and (after play) its
// channel. Every step asserts its own result with gtest.
class OfflineRender {
public:
    explicit OfflineRender(int sampleRate = 48000, int blockFrames = 256, int maxChannels = 32);
    ~OfflineRender();
    OfflineRender(const OfflineRender&) = delete;
    OfflineRender& operator=(const OfflineRender&) = delete;

    // Plays the DSP unpaused at `rate` Hz with `type` and `volume`, published at the next update.
    void play(float rate, int type = 0, float volume = 1.0f);
    // Mixes `count` blocks (one update each).
    void blocks(int count);
    // Closes and releases the system and reads the file back.
    WavData finish();

    FMOD::System* system = nullptr;
    FMOD::DSP* dsp = nullptr;
    FMOD::Channel* channel = nullptr;
    const int sampleRate;
    const int blockFrames;
    const std::string path;
};

// Measurements over [begin, end) of a mono signal.
double rms(const std::vector<float>& x, std::size_t begin, std::size_t end);
double peak(const std::vector<float>& x, std::size_t begin, std::size_t end);
double maxStep(const std::vector<float>& x, std::size_t begin, std::size_t end);
double mean(const std::vector<float>& x, std::size_t begin, std::size_t end);
// Frequency from the rising zero crossings (interpolated), in Hz; 0 without two crossings.
double crossingFrequency(const std::vector<float>& x, std::size_t begin, std::size_t end, double sampleRate);
// Amplitude of the component at `frequency` Hz (Goertzel, Hann window), in full-scale units:
// a sine of amplitude A gives about A.
double toneAmplitude(const std::vector<float>& x, std::size_t begin, std::size_t end, double frequency,
                     double sampleRate);
// Positions of the rising zero crossings (interpolated sample positions).
std::vector<double> risingCrossings(const std::vector<float>& x, std::size_t begin, std::size_t end);

}  // namespace quorvel::enginetest
