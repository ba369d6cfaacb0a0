// Renders one job into its file through the engine's offline writer, driving the
// engine with the calls the sweep worker makes, in the writer's time: the worker's
// start sequence, then before each block the schedule at that block's start time,
// rate and volume set, and one update that mixes the block. The file is written under
// a temporary name beside the target and renamed over it only when complete.
//
// Threads: the caller's thread only; `stop` may be set from a signal handler.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "render/RenderOptions.h"

namespace quorvel::render {

// Frames per mix block, and so per schedule evaluation: 1.3 ms at 48 kHz.
inline constexpr int kBlockFrames = 64;

struct RenderOutcome {
    enum class Status {
        Written,      // the target holds the complete file
        BadInput,     // the engine refused a value of the job; `message` names the option
        WriteFailed,  // the file could not be written; nothing is left behind
        Stopped,      // `stop` was set; nothing is left behind
    };
    Status status = Status::WriteFailed;
    std::string message;  // one line, for Status other than Written
};

// Called every few thousand frames and at the end with the frames written so far.
using ProgressCallback = std::function<void(std::uint64_t framesDone)>;

RenderOutcome renderJob(const RenderJob& job, const std::atomic<bool>* stop = nullptr,
                        const ProgressCallback& progress = {});

// The temporary name beside `target` that the render writes first: hidden, unique to
// this run, and with the target's extension (which picks the container).
std::string temporaryPathFor(const std::string& target);

}  // namespace quorvel::render
