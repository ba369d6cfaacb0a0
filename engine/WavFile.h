// A float32 stereo WAV file being written: header first, sizes patched by finish().
//
// Threads: one thread at a time (the offline writer's caller, or the real-time
// writer's own thread). Writes go through a large stdio buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace quorvel::engine {

class WavFile {
public:
    WavFile() = default;
    ~WavFile();
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    // Creates (or truncates) the file and writes a header for `sampleRate` Hz.
    bool open(const char* path, int sampleRate);
    // Appends interleaved stereo frames. False once any write has failed. Frames
    // that would take the data past the format's 4 GiB limit are dropped.
    bool write(const float* stereo, int frames);
    // Patches the header's sizes and closes the file. False when any write,
    // the patch or the close failed.
    bool finish();

    bool isOpen() const noexcept { return m_file != nullptr; }
    std::uint64_t framesWritten() const noexcept { return m_frames; }

private:
    std::FILE* m_file = nullptr;
    std::uint64_t m_frames = 0;
    bool m_failed = false;
    char m_buffer[1 << 16];
};

}  // namespace quorvel::engine
