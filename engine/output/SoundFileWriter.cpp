#include "engine/output/SoundFileWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace quorvel::engine {

namespace {

constexpr int kChannels = 2;
// Frames gathered before each write to libsndfile (512 kB of float32 stereo).
constexpr std::size_t kBufferFrames = 1u << 16;

bool endsWithFlac(std::string_view path) {
    constexpr std::string_view ext = ".flac";
    if (path.size() < ext.size()) {
        return false;
    }
    const std::string_view tail = path.substr(path.size() - ext.size());
    return std::equal(tail.begin(), tail.end(), ext.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

int subtypeOf(SampleEncoding encoding) {
    switch (encoding) {
    case SampleEncoding::Pcm16: return SF_FORMAT_PCM_16;
    case SampleEncoding::Pcm24: return SF_FORMAT_PCM_24;
    case SampleEncoding::Float32: break;
    }
    return SF_FORMAT_FLOAT;
}

// The dither's noise: kLanes independent xorshift32 generators, stepped together so
// that the compiler steps them in vector registers. Two draws make one sample's
// triangular value; the generators' quality is far beyond what dither needs.
constexpr std::size_t kLanes = SoundFileWriter::kNoiseLanes;
constexpr std::size_t kSamplesPerStep = kLanes / 2;

void stepNoise(std::uint32_t* lanes) noexcept {
    for (std::size_t l = 0; l < kLanes; ++l) {
        std::uint32_t x = lanes[l];
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        lanes[l] = x;
    }
}

// TPDF dither: the difference of two independent uniform values of one step each, so
// the error is triangular over +-1 step and carries no trace of the signal. Each
// sample is rounded to the nearest step of `bits` bits, clipped to the format's range
// and shifted left by `shift` (24-bit samples go to libsndfile in the top bits of an
// int, which it cuts exactly).
template <typename Sample>
[[gnu::always_inline]] inline void quantise(const float* in, Sample* out, std::size_t n, int bits, int shift, std::uint32_t* lanes) noexcept {
    const double scale = std::ldexp(1.0, bits - 1);
    const auto lowest = static_cast<std::int32_t>(-scale);
    const auto highest = static_cast<std::int32_t>(scale) - 1;
    // Adding the bias keeps the value positive, so truncating it is the floor.
    constexpr double kBias = 0x1p25;
    for (std::size_t i = 0; i < n; i += kSamplesPerStep) {
        stepNoise(lanes);
        const std::size_t count = std::min(kSamplesPerStep, n - i);
        for (std::size_t j = 0; j < count; ++j) {
            const double triangle = (static_cast<double>(lanes[j]) - static_cast<double>(lanes[j + kSamplesPerStep])) * 0x1p-32;
            const double v = static_cast<double>(in[i + j]) * scale + triangle + (0.5 + kBias);
            const std::int32_t q = static_cast<std::int32_t>(v) - static_cast<std::int32_t>(kBias);
            // The mixer's output is finite and within +-1; only the dither can cross the ends.
            const std::int32_t clipped = q < lowest ? lowest : (q > highest ? highest : q);
            out[i + j] = static_cast<Sample>(static_cast<std::uint32_t>(clipped) << shift);
        }
    }
}

// The dither is the writer's one loop over every sample: on x86-64 it is also built
// for AVX2, picked at load time. Every step of it is exact or integer, so both builds
// give the same samples.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__) \
    && !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define QUORVEL_DITHER_CLONES __attribute__((target_clones("default", "arch=x86-64-v3")))
#else
#define QUORVEL_DITHER_CLONES
#endif

QUORVEL_DITHER_CLONES
void quantise16(const float* in, short* out, std::size_t n, std::uint32_t* lanes) noexcept {
    quantise(in, out, n, 16, 0, lanes);
}

QUORVEL_DITHER_CLONES
void quantise24(const float* in, int* out, std::size_t n, std::uint32_t* lanes) noexcept {
    quantise(in, out, n, 24, 8, lanes);
}

}  // namespace

SoundFileWriter::~SoundFileWriter() {
    if (m_file) {
        finish();
    }
}

bool SoundFileWriter::open(const char* path, int sampleRate, SampleEncoding encoding,
                           const std::vector<std::uint64_t>* cues, std::uint64_t knownFrames) {
    if (m_file || !path || !*path || sampleRate <= 0) {
        return false;
    }
    const bool flac = endsWithFlac(path);
    if (flac && encoding == SampleEncoding::Float32) {
        return false;
    }
    // libsndfile writes cue points into WAV only, not RF64: a file with cues must be
    // known to stay well under 4 GiB (the header and the cue chunk need room too).
    const std::uint64_t bytesPerFrame = kChannels * (encoding == SampleEncoding::Pcm16 ? 2u : encoding == SampleEncoding::Pcm24 ? 3u : 4u);
    const bool withCues = !flac && cues && !cues->empty() && knownFrames > 0 &&
                          knownFrames * bytesPerFrame + cues->size() * 24 + 4096 < (1ull << 32);
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = kChannels;
    info.format = (flac ? SF_FORMAT_FLAC : withCues ? SF_FORMAT_WAV : SF_FORMAT_RF64) | subtypeOf(encoding);
    if (!sf_format_check(&info)) {
        return false;
    }
    try {
        m_floats.assign(encoding == SampleEncoding::Float32 ? kBufferFrames * kChannels : 0, 0.0f);
        m_shorts.assign(encoding == SampleEncoding::Pcm16 ? kBufferFrames * kChannels : 0, 0);
        m_ints.assign(encoding == SampleEncoding::Pcm24 ? kBufferFrames * kChannels : 0, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_file = sf_open(path, SFM_WRITE, &info);
    if (!m_file) {
        return false;
    }
    m_hasCues = false;
    if (withCues) {
        // SF_CUES with as many points as given: the count, then the points.
        std::vector<unsigned char> block;
        try {
            block.assign(offsetof(SF_CUES, cue_points) + cues->size() * sizeof(SF_CUE_POINT), 0);
        } catch (const std::bad_alloc&) {
            sf_close(m_file);
            m_file = nullptr;
            return false;
        }
        const auto count = static_cast<std::uint32_t>(cues->size());
        std::memcpy(block.data(), &count, sizeof count);
        for (std::size_t i = 0; i < cues->size(); ++i) {
            SF_CUE_POINT point{};
            point.indx = static_cast<std::int32_t>(i + 1);
            point.position = static_cast<std::uint32_t>((*cues)[i]);
            point.fcc_chunk = 0x61746164;  // "data", as the little-endian four characters
            point.sample_offset = static_cast<std::uint32_t>((*cues)[i]);
            std::memcpy(block.data() + offsetof(SF_CUES, cue_points) + i * sizeof point, &point, sizeof point);
        }
        m_hasCues = sf_command(m_file, SFC_SET_CUE, block.data(), static_cast<int>(block.size())) == SF_TRUE;
    } else if (!flac) {
        // RF64 only where plain WAV cannot hold the data: a file that stays under
        // 4 GiB is closed as an ordinary WAV file.
        sf_command(m_file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    }
    m_encoding = encoding;
    m_failed = false;
    m_frames = 0;
    m_buffered = 0;
    // A fixed seed, so that the same render gives the same file; no lane may be 0.
    for (std::size_t l = 0; l < kLanes; ++l) {
        m_noise[l] = 0x9E3779B9u * static_cast<std::uint32_t>(l + 1);
    }
    return true;
}

bool SoundFileWriter::write(const float* stereo, int frames) noexcept {
    if (!m_file || m_failed) {
        return false;
    }
    std::size_t left = frames > 0 ? static_cast<std::size_t>(frames) * kChannels : 0;
    const std::size_t capacity = kBufferFrames * kChannels;
    while (left > 0) {
        const std::size_t n = std::min(left, capacity - m_buffered);
        if (m_encoding == SampleEncoding::Float32) {
            std::memcpy(m_floats.data() + m_buffered, stereo, n * sizeof(float));
        } else {
            if (m_encoding == SampleEncoding::Pcm16) {
                quantise16(stereo, m_shorts.data() + m_buffered, n, m_noise);
            } else {
                quantise24(stereo, m_ints.data() + m_buffered, n, m_noise);
            }
        }
        m_buffered += n;
        stereo += n;
        left -= n;
        if (m_buffered == capacity && !flush()) {
            return false;
        }
    }
    m_frames += frames > 0 ? static_cast<std::uint64_t>(frames) : 0;
    return true;
}

bool SoundFileWriter::flush() noexcept {
    const auto frames = static_cast<sf_count_t>(m_buffered / kChannels);
    m_buffered = 0;
    if (frames == 0 || m_failed) {
        return !m_failed;
    }
    sf_count_t written = 0;
    switch (m_encoding) {
    case SampleEncoding::Float32: written = sf_writef_float(m_file, m_floats.data(), frames); break;
    case SampleEncoding::Pcm16: written = sf_writef_short(m_file, m_shorts.data(), frames); break;
    case SampleEncoding::Pcm24: written = sf_writef_int(m_file, m_ints.data(), frames); break;
    }
    if (written != frames) {
        m_failed = true;
    }
    return !m_failed;
}

bool SoundFileWriter::finish() noexcept {
    if (!m_file) {
        return false;
    }
    bool ok = flush();
    // A full disk may show only here, as the header or the last data go out.
    ok = (sf_error(m_file) == SF_ERR_NO_ERROR) && ok;
    ok = (sf_close(m_file) == 0) && ok;
    m_file = nullptr;
    return ok;
}

}  // namespace quorvel::engine
