// The progress bar on stderr: shown only when stderr is a terminal, and only once a
// render has taken longer than about a second; redrawn at most ten times a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace quorvel::render {

// Whether `stream` is an interactive terminal (isatty on POSIX, _isatty on Windows).
bool isTerminal(std::FILE* stream) noexcept;

// One line of the bar: percent, audio seconds done of the total, and speed as a
// multiple of real time, e.g. "[#########-----------]  45%  27.0 of 60.0 s  812x real time".
std::string progressLine(std::uint64_t framesDone, std::uint64_t framesTotal, int sampleRate, double elapsedSeconds);

class ProgressBar {
public:
    ProgressBar(std::FILE* stream, bool enabled, std::uint64_t framesTotal, int sampleRate);
    void update(std::uint64_t framesDone);
    // Ends the bar's line, if one was drawn.
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    std::FILE* m_stream;
    bool m_enabled;
    std::uint64_t m_total;
    int m_rate;
    Clock::time_point m_start;
    Clock::time_point m_lastDraw;
    bool m_drawn = false;
};

}  // namespace quorvel::render
