#include "engine/SoundFileWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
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

int bitsOf(SampleEncoding encoding) { return encoding == SampleEncoding::Pcm16 ? 16 : 24; }

// One 64-bit draw of the splitmix64 generator: fast, and far better than the dither needs.
std::uint64_t nextNoise(std::uint64_t& state) noexcept {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

SoundFileWriter::~SoundFileWriter() {
    if (m_file) {
        finish();
    }
}

bool SoundFileWriter::open(const char* path, int sampleRate, SampleEncoding encoding) {
    if (m_file || !path || !*path || sampleRate <= 0) {
        return false;
    }
    const bool flac = endsWithFlac(path);
    if (flac && encoding == SampleEncoding::Float32) {
        return false;
    }
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = kChannels;
    info.format = (flac ? SF_FORMAT_FLAC : SF_FORMAT_RF64) | subtypeOf(encoding);
    if (!sf_format_check(&info)) {
        return false;
    }
    try {
        if (encoding == SampleEncoding::Float32) {
            m_floats.assign(kBufferFrames * kChannels, 0.0f);
            m_ints.clear();
        } else {
            m_ints.assign(kBufferFrames * kChannels, 0);
            m_floats.clear();
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_file = sf_open(path, SFM_WRITE, &info);
    if (!m_file) {
        return false;
    }
    if (!flac) {
        // RF64 only where plain WAV cannot hold the data: a file that stays under
        // 4 GiB is closed as an ordinary WAV file.
        sf_command(m_file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    }
    m_encoding = encoding;
    m_failed = false;
    m_frames = 0;
    m_buffered = 0;
    m_noise = 0x5155'4F52'5645'4C31ull;  // a fixed seed: the same render gives the same file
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
            // TPDF dither: the sum of two independent uniform values of one step each,
            // so the error is triangular over +-1 step and carries no trace of the
            // signal. Rounded to the nearest step, clipped to the format's range, and
            // placed in the top bits of a 32-bit word, which libsndfile cuts exactly.
            const int bits = bitsOf(m_encoding);
            const double scale = std::ldexp(1.0, bits - 1);
            const double top = scale - 1.0;
            const int shift = 32 - bits;
            int* out = m_ints.data() + m_buffered;
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t r = nextNoise(m_noise);
                const double u1 = static_cast<double>(r >> 40) * 0x1p-24;
                const double u2 = static_cast<double>((r >> 16) & 0xFFFFFFu) * 0x1p-24;
                double q = std::floor(static_cast<double>(stereo[i]) * scale + (u1 + u2 - 1.0) + 0.5);
                q = std::clamp(q, -scale, top);  // a NaN never reaches here: the mixer's output is finite
                out[i] = static_cast<int>(static_cast<unsigned>(static_cast<int>(q)) << shift);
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
    const sf_count_t written = m_encoding == SampleEncoding::Float32 ? sf_writef_float(m_file, m_floats.data(), frames)
                                                                    : sf_writef_int(m_file, m_ints.data(), frames);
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
