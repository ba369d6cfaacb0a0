/*
 * Parses a WAV file held whole in memory into float samples, or gives a reason for refusing it.
 * Once the RIFF header agrees with the file length, the chunks are walked in file order: the
 * format chunk fills in the header fields, and the first data chunk ends the walk. Only that path
 * sets valid.
 */
#include "WavReader.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace quorvel::enginetest {

namespace {

// Little-endian: bytes 44 AC 00 00 give 44100. The casts come before the shifts because a top byte
// of 0x80 or more would overflow a signed int.
std::uint32_t get32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

int get16(const unsigned char* p) { return p[0] | p[1] << 8; }

WavData fail(WavData data, const std::string& why) {
    data.valid = false;
    data.error = why;
    return data;
}

}  // namespace

std::vector<float> WavData::channel(int index) const {
    std::vector<float> out;
    if (channels <= 0) {
        return out;
    }
    out.reserve(frames());
    // The index must lie in 0 to channels - 1; for stereo, index 1 takes samples 1, 3, 5 and so
    // on.
    for (std::size_t i = static_cast<std::size_t>(index); i < samples.size(); i += static_cast<std::size_t>(channels)) {
        out.push_back(samples[i]);
    }
    return out;
}

WavData readWav(const std::string& path) {
    WavData data;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return fail(data, "cannot open " + path);
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    data.fileSize = bytes.size();
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return fail(data, "not a RIFF WAVE file");
    }
    data.riffSize = get32(bytes.data() + 4);
    // The RIFF size leaves out the first 8 bytes. The sum is done in 64 bits, since a size near 4
    // GiB would wrap in 32.
    if (static_cast<std::uint64_t>(data.riffSize) + 8 != bytes.size()) {
        return fail(data, "RIFF size " + std::to_string(data.riffSize) + " does not match file size " +
                              std::to_string(bytes.size()));
    }
    bool haveFormat = false;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const unsigned char* chunk = bytes.data() + at;
        const std::uint32_t size = get32(chunk + 4);
        if (at + 8 + size > bytes.size()) {
            return fail(data, "chunk runs past the end of the file");
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) {
                return fail(data, "short fmt chunk");
            }
            data.formatTag = get16(chunk + 8);
            data.channels = get16(chunk + 10);
            data.sampleRate = static_cast<int>(get32(chunk + 12));
            const std::uint32_t byteRate = get32(chunk + 16);
            const int blockAlign = get16(chunk + 20);
            data.bitsPerSample = get16(chunk + 22);
            // Stereo float32 at 48000 Hz must give 2 * 32 / 8 = 8 bytes a frame and 384000 bytes a
            // second.
            if (blockAlign != data.channels * data.bitsPerSample / 8 ||
                byteRate != static_cast<std::uint32_t>(data.sampleRate) * static_cast<std::uint32_t>(blockAlign)) {
                return fail(data, "inconsistent fmt chunk");
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                return fail(data, "data before fmt");
            }
            if (data.formatTag != 3 || data.bitsPerSample != 32) {
                return fail(data, "not float32");
            }
            if (size % (4u * static_cast<std::uint32_t>(data.channels)) != 0) {
                return fail(data, "data size is not whole frames");
            }
            data.samples.resize(size / 4);
            // An empty vector may give a null data pointer, which memcpy must not be passed even
            // for zero bytes.
            if (size > 0) {
                std::memcpy(data.samples.data(), chunk + 8, size);
            }
            data.valid = true;
            return data;
        }
        // Chunks start at even offsets: a 5-byte chunk moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return fail(data, "no data chunk");
}

}  // namespace quorvel::enginetest
