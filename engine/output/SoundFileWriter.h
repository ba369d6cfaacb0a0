// A stereo sound file being written through libsndfile, for the engine's writer
// outputs. The path's extension picks the container: ".flac" writes FLAC, anything
// else WAV, which turns into RF64 if it grows past the 4 GiB that plain WAV can hold.
// Samples go out as float32, or as 16- or 24-bit PCM with TPDF dither.
//
// Threads: one thread at a time (the offline writer's caller, or the real-time
// writer's own thread). open() allocates; write() and finish() never do. Frames are
// gathered in a buffer of its own and handed to libsndfile in large writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct sf_private_tag;

namespace quorvel::engine {

enum class SampleEncoding { Float32, Pcm16, Pcm24 };

class SoundFileWriter {
public:
    static constexpr std::size_t kNoiseLanes = 16;

    SoundFileWriter() = default;
    ~SoundFileWriter();
    SoundFileWriter(const SoundFileWriter&) = delete;
    SoundFileWriter& operator=(const SoundFileWriter&) = delete;

    // Creates (or truncates) the file for `sampleRate` Hz. False when the path is
    // empty, cannot be created, or the container cannot hold the encoding (FLAC holds
    // no float samples); nothing is left open then.
    // With `cues` (frames) and a known length of `knownFrames` that keeps a WAV file
    // under 4 GiB, the file is plain WAV from the start and holds a cue point at each
    // of those frames; otherwise cues are left out (FLAC and RF64 hold none here).
    bool open(const char* path, int sampleRate, SampleEncoding encoding,
              const std::vector<std::uint64_t>* cues = nullptr, std::uint64_t knownFrames = 0);
    // Whether the open file got its cue points.
    bool hasCues() const noexcept { return m_hasCues; }
    // Appends interleaved stereo frames, full scale +-1. False once any write failed.
    bool write(const float* stereo, int frames) noexcept;
    // Writes what is buffered, completes the header and closes the file. False when
    // any write or the close failed.
    bool finish() noexcept;

    bool isOpen() const noexcept { return m_file != nullptr; }
    std::uint64_t framesWritten() const noexcept { return m_frames; }

private:
    bool flush() noexcept;

    sf_private_tag* m_file = nullptr;
    SampleEncoding m_encoding = SampleEncoding::Float32;
    bool m_failed = false;
    bool m_hasCues = false;
    std::uint64_t m_frames = 0;
    std::vector<float> m_floats;  // buffered frames, for float32
    std::vector<short> m_shorts;  // buffered frames, quantised, for 16-bit PCM
    std::vector<int> m_ints;      // buffered frames, quantised, for 24-bit PCM (in the top bits)
    std::size_t m_buffered = 0;   // samples in the buffer in use
    std::uint32_t m_noise[kNoiseLanes] = {};  // the dither's generators
};

}  // namespace quorvel::engine
