#include "WavReader.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace quorvel::testsupport {

namespace {

std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

std::vector<float> WavData::channel(int index) const {
    std::vector<float> out;
    if (index < 0 || index >= channels) {
        return out;
    }
    out.reserve(frames());
    for (std::size_t i = static_cast<std::size_t>(index); i < samples.size(); i += static_cast<std::size_t>(channels)) {
        out.push_back(samples[i]);
    }
    return out;
}

std::optional<WavData> readWav(const std::string& path, std::string* error, DataSize dataSize) {
    auto fail = [error](std::string why) -> std::optional<WavData> {
        if (error) {
            *error = std::move(why);
        }
        return std::nullopt;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return fail("cannot open " + path);
    }
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return fail("not a RIFF/WAVE file");
    }
    WavData wav;
    std::uint16_t format = 0;
    std::uint16_t bits = 0;
    bool haveFormat = false;
    std::size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const unsigned char* chunk = bytes.data() + pos;
        std::size_t size = le32(chunk + 4);
        const std::size_t body = pos + 8;
        if (dataSize == DataSize::AsRecorded && std::memcmp(chunk, "data", 4) == 0 &&
            (size == 0 || body + size > bytes.size())) {
            size = bytes.size() - body;
        }
        if (body + size > bytes.size()) {
            return fail("chunk runs past the end of the file");
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) {
                return fail("short fmt chunk");
            }
            const unsigned char* f = bytes.data() + body;
            format = le16(f);
            wav.channels = le16(f + 2);
            wav.sampleRate = static_cast<int>(le32(f + 4));
            bits = le16(f + 14);
            if (format == kFormatExtensible) {
                if (size < 40) {
                    return fail("short extensible fmt chunk");
                }
                format = le16(f + 24);  // the sub-format GUID starts with the format code
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat || wav.channels <= 0) {
                return fail("data before fmt");
            }
            const unsigned char* d = bytes.data() + body;
            if (bits >= 8) {
                size -= size % (static_cast<std::size_t>(wav.channels) * (bits / 8u));  // whole frames only
            }
            if (format == kFormatFloat && bits == 32) {
                wav.samples.resize(size / 4);
                for (std::size_t i = 0; i < wav.samples.size(); ++i) {
                    const std::uint32_t word = le32(d + 4 * i);
                    std::memcpy(&wav.samples[i], &word, 4);
                }
            } else if (format == kFormatPcm && bits == 16) {
                wav.samples.resize(size / 2);
                for (std::size_t i = 0; i < wav.samples.size(); ++i) {
                    wav.samples[i] = static_cast<float>(static_cast<std::int16_t>(le16(d + 2 * i))) / 32768.0f;
                }
            } else {
                return fail("unsupported sample format " + std::to_string(format) + "/" + std::to_string(bits));
            }
            return wav;
        }
        pos = body + size + (size & 1u);
    }
    return fail("no data chunk");
}

}  // namespace quorvel::testsupport
