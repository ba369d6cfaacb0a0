// A small reader for the engine's WAV files, for the tests: it checks the RIFF
// structure and the header's sizes against the file, and returns the samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::enginetest {

struct WavData {
    bool valid = false;
    std::string error;       // why it is not valid
    int formatTag = 0;       // 3: IEEE float
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::uint32_t riffSize = 0;
    std::uint64_t fileSize = 0;
    std::vector<float> samples;  // interleaved

    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    std::vector<float> channel(int index) const;
};

// Reads a float32 WAV file. `valid` is false when the file is missing, truncated,
// or its sizes do not match its length.
WavData readWav(const std::string& path);

}  // namespace quorvel::enginetest
