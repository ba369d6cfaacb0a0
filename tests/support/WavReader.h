// A small WAV reader for the tests that measure recordings: RIFF/WAVE with PCM 16-bit
// or IEEE float 32-bit samples (plain or extensible format), any channel count.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::testsupport {

struct WavData {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved, full scale ±1

    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    // One channel of the file (0 left, 1 right).
    std::vector<float> channel(int index) const;
};

enum class DataSize {
    Exact,      // the data chunk's size must fit the file
    AsRecorded, // a recorder stopped early may leave it unset or too large: take what is there
};

// Reads the whole file. On failure returns nothing and puts the reason in *error.
std::optional<WavData> readWav(const std::string& path, std::string* error, DataSize dataSize = DataSize::Exact);

}  // namespace quorvel::testsupport
