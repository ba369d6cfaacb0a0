/*
 * Turns a frame count into a one-line bar that is rewritten in place. update() measures the time
 * since construction, asks progressLine for the text and prints it over the previous one without a
 * newline. finish() supplies that newline, so it belongs after the last update; m_drawn tells it
 * whether there is a line to end.
 */
#include "render/Progress.h"

#include <algorithm>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quorvel::render {

namespace {

constexpr double kQuietSeconds = 1.0;    // no bar for a render shorter than this
constexpr double kRedrawSeconds = 0.1;
constexpr int kBarWidth = 20;

}  // namespace

bool isTerminal(std::FILE* stream) noexcept {
#if defined(_WIN32)
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

std::string progressLine(std::uint64_t framesDone, std::uint64_t framesTotal, int sampleRate, double elapsedSeconds) {
    // An empty total counts as complete, which also avoids dividing by zero. The cap at 1 keeps
    // the count of dashes below from going negative.
    const double fraction =
        framesTotal > 0 ? std::min(1.0, static_cast<double>(framesDone) / static_cast<double>(framesTotal)) : 1.0;
    // Truncates, so a cell fills only once it is fully earned: 0.49 gives 9 of 20.
    const int filled = static_cast<int>(fraction * kBarWidth);
    const double doneSeconds = static_cast<double>(framesDone) / sampleRate;
    const double totalSeconds = static_cast<double>(framesTotal) / sampleRate;
    const double speed = elapsedSeconds > 0.0 ? doneSeconds / elapsedSeconds : 0.0;
    char line[160];
    std::snprintf(line, sizeof line, "[%s%s] %3d%%  %.1f of %.1f s  %.0fx real time",
                  std::string(static_cast<std::size_t>(filled), '#').c_str(),
                  std::string(static_cast<std::size_t>(kBarWidth - filled), '-').c_str(),
                  static_cast<int>(fraction * 100.0), doneSeconds, totalSeconds, speed);
    return line;
}

ProgressBar::ProgressBar(std::FILE* stream, bool enabled, std::uint64_t framesTotal, int sampleRate)
    : m_stream(stream), m_enabled(enabled), m_total(framesTotal), m_rate(sampleRate), m_start(Clock::now()),
      m_lastDraw(m_start) {}

void ProgressBar::update(std::uint64_t framesDone) {
    if (!m_enabled) {
        return;
    }
    const Clock::time_point now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - m_start).count();
    const bool last = framesDone >= m_total;
    // The last update skips the redraw gap so that 100% gets drawn, but not the quiet period.
    if (elapsed < kQuietSeconds || (!last && std::chrono::duration<double>(now - m_lastDraw).count() < kRedrawSeconds)) {
        return;
    }
    m_lastDraw = now;
    std::fprintf(m_stream, "\r%s", progressLine(framesDone, m_total, m_rate, elapsed).c_str());
    // Without a newline the text could sit in the stream's buffer, so it is pushed out here.
    std::fflush(m_stream);
    m_drawn = true;
}

void ProgressBar::finish() {
    if (m_drawn) {
        std::fputc('\n', m_stream);
        std::fflush(m_stream);
        // Makes a second call do nothing.
        m_drawn = false;
    }
}

}  // namespace quorvel::render
