// Reading back the sound files that the tests and benchmarks measure, through
// libsndfile: WAV, RF64 and FLAC, with float or PCM samples, any channel count.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::testsupport {

struct WavData {
    int sampleRate = 0;
    int channels = 0;
    std::string container;  // "wav", "rf64", "flac" or "other"
    std::string encoding;   // "f32", "s16", "s24", "s32" or "other"
    std::vector<float> samples;  // interleaved, full scale ±1 (PCM read as value / 2^(bits-1))

    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    // One channel of the file (0 left, 1 right).
    std::vector<float> channel(int index) const;
};

enum class DataSize {
    Exact,      // the header's sizes must agree with the file: nothing cut or left unset
    AsRecorded, // a recorder stopped early may leave them unset or too large: take what is there
};

// Reads the whole file. On failure returns nothing and puts the reason in *error.
std::optional<WavData> readWav(const std::string& path, std::string* error, DataSize dataSize = DataSize::Exact);

}  // namespace quorvel::testsupport
