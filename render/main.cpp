// quorvel-render: Quorvel's tones and sweeps written to a sound file from the
// command line. Exit status 0 when the file was written, 2 for input it refuses
// (one line naming the option), 1 when the file could not be written (nothing is
// left behind then), 130 when interrupted.
#include <atomic>
#include <csignal>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif
#include <cstdio>
#include <string>
#include <vector>

#include "render/Progress.h"
#include "render/RenderOptions.h"
#include "render/Renderer.h"

namespace {

std::atomic<bool> g_stop{false};

extern "C" void onInterrupt(int) { g_stop.store(true, std::memory_order_relaxed); }

constexpr const char* kProgram = "quorvel-render";

}  // namespace

int main(int argc, char** argv) {
    using namespace quorvel::render;
    const std::vector<std::string> args(argv, argv + argc);
    const CommandLine line = readCommandLine(args);
    switch (line.action) {
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
        std::fputs(line.text.c_str(), stdout);
        return 0;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "%s: %s (see %s --help)\n", kProgram, line.text.c_str(), kProgram);
        return 2;
    case CommandLine::Action::Render:
        break;
    }

    // An interrupted render removes its partial file on the way out.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);

    const RenderJob& job = line.job;
    if (job.toStdout || job.labelsPath == "-") {
        // A closed pipe shows as a failed write (exit 1 and a message), not as a signal
        // that would leave the temporary file behind.
#if defined(_WIN32)
        _setmode(_fileno(stdout), _O_BINARY);
#else
        std::signal(SIGPIPE, SIG_IGN);
#endif
    }
    ProgressBar bar(stderr, !job.quiet && isTerminal(stderr), job.frames, job.sampleRate);
    const RenderOutcome outcome = renderJob(job, &g_stop, [&bar](std::uint64_t done) { bar.update(done); });
    bar.finish();
    switch (outcome.status) {
    case RenderOutcome::Status::Written:
        return 0;
    case RenderOutcome::Status::BadInput:
        std::fprintf(stderr, "%s: %s\n", kProgram, outcome.message.c_str());
        return 2;
    case RenderOutcome::Status::Stopped:
        std::fprintf(stderr, "%s: interrupted; nothing written\n", kProgram);
        return 130;
    case RenderOutcome::Status::WriteFailed:
        break;
    }
    std::fprintf(stderr, "%s: %s\n", kProgram, outcome.message.c_str());
    return 1;
}
