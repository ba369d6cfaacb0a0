// A small WAV reader for the worker's tests: RIFF/WAVE with PCM 16-bit or IEEE float
// 32-bit samples (plain or extensible format), any channel count.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::workertest {

struct WavData {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved, full scale ±1

    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    // One channel of the file (0 left, 1 right).
    std::vector<float> channel(int index) const;
};

// Reads the whole file. On failure returns nothing and puts the reason in *error.
std::optional<WavData> readWav(const std::string& path, std::string* error);

}  // namespace quorvel::workertest
