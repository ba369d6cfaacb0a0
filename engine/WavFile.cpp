/*
 * Writes a fixed 58-byte header with zero sizes, appends raw float frames, then seeks back to fill
 * in three size fields. m_frames counts just the frames fully written and is the source of those
 * sizes, while m_failed remembers the first error until finish() reports it. open() must succeed
 * before write(), and finish() ends the file, from the destructor if need be.
 */
#include "engine/WavFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quorvel::engine {

namespace {

// Header layout: RIFF, "fmt " (18 bytes, IEEE float), "fact", "data".
constexpr long kRiffSizeAt = 4;
constexpr long kFactFramesAt = 46;
constexpr long kDataSizeAt = 54;
constexpr std::uint32_t kHeaderBytes = 58;
constexpr std::uint32_t kFrameBytes = 8;  // two float32 samples
// Leaves 4294967237 bytes, or 536870904 whole frames, about 3.1 hours at 48 kHz. The RIFF size, 50
// plus the data, then still fits 32 bits.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderBytes;

void put16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* p, std::uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

}  // namespace

WavFile::~WavFile() {
    if (m_file) {
        finish();
    }
}

bool WavFile::open(const char* path, int sampleRate) {
    if (m_file || !path || !*path) {
        return false;
    }
    m_file = std::fopen(path, "wb");
    if (!m_file) {
        return false;
    }
    // Must precede any other operation on the stream. The buffer is a member, so the file has to
    // be closed before this object goes.
    std::setvbuf(m_file, m_buffer, _IOFBF, sizeof m_buffer);
    m_frames = 0;
    m_failed = false;

    unsigned char h[kHeaderBytes];
    std::memcpy(h, "RIFF", 4);
    // RIFF sizes leave out the first 8 bytes, so an empty file has 50 here.
    put32(h + 4, kHeaderBytes - 8);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    put32(h + 16, 18);
    put16(h + 20, 3);  // IEEE float
    put16(h + 22, 2);  // stereo
    put32(h + 24, static_cast<std::uint32_t>(sampleRate));
    put32(h + 28, static_cast<std::uint32_t>(sampleRate) * kFrameBytes);
    put16(h + 32, kFrameBytes);
    put16(h + 34, 32);
    put16(h + 36, 0);  // no extension
    std::memcpy(h + 38, "fact", 4);
    put32(h + 42, 4);
    put32(h + 46, 0);
    std::memcpy(h + 50, "data", 4);
    put32(h + 54, 0);
    if (std::fwrite(h, 1, sizeof h, m_file) != sizeof h) {
        m_failed = true;
    }
    return !m_failed;
}

bool WavFile::write(const float* stereo, int frames) {
    if (!m_file || m_failed || frames <= 0) {
        return m_file && !m_failed;
    }
    // m_frames stays within the limit, so the subtraction cannot wrap.
    std::uint64_t room = (kMaxDataBytes - m_frames * kFrameBytes) / kFrameBytes;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(room, static_cast<std::uint64_t>(frames)));
    if (n == 0) {
        return true;
    }
    // Samples go out little-endian, as the format requires.
    static_assert(sizeof(float) == 4 && std::endian::native == std::endian::little);
    if (std::fwrite(stereo, kFrameBytes, n, m_file) != n) {
        m_failed = true;
        return false;
    }
    m_frames += n;
    return true;
}

bool WavFile::finish() {
    if (!m_file) {
        return false;
    }
    const auto dataBytes = static_cast<std::uint32_t>(m_frames * kFrameBytes);
    unsigned char v[4];
    bool ok = !m_failed;
    // After one failure the remaining patches are skipped, as `ok` short-circuits.
    auto patch = [&](long at, std::uint32_t value) {
        put32(v, value);
        ok = ok && std::fseek(m_file, at, SEEK_SET) == 0 && std::fwrite(v, 1, 4, m_file) == 4;
    };
    patch(kRiffSizeAt, kHeaderBytes - 8 + dataBytes);
    patch(kFactFramesAt, static_cast<std::uint32_t>(m_frames));
    patch(kDataSizeAt, dataBytes);
    // fclose() stands first so that the file is closed even when `ok` is already false.
    ok = (std::fclose(m_file) == 0) && ok;
    m_file = nullptr;
    return ok;
}

}  // namespace quorvel::engine
