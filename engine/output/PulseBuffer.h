// The buffer that the device stream asks of the sound server (libpulse's pa_buffer_attr,
// with PA_STREAM_ADJUST_LATENCY): the block the stream writes at a time, which is also
// the least request (minreq), and the whole latency (tlength). Pure arithmetic, so that
// the figures can be checked at every rate without a server.
#pragma once

#include <cstdint>

namespace quorvel::engine {

struct PulseBufferPlan {
    int blockFrames = 0;    // frames per write
    int minreqFrames = 0;   // the least the server asks for: the block, or a frame less
    int tlengthFrames = 0;  // the whole latency asked for: a whole number of blocks
};

// The least sink latency the stream must leave the server (4 ms): below it the server
// wakes thousands of times a second and a busy machine makes it late. The plan also
// leaves the sink at least one whole block, so that a timer-driven sink takes the
// stream's blocks whole.
constexpr std::uint64_t kLeastSinkLatencyMicros = 4000;

// The plan at `rate` (Hz, 8000 to 192000). `requestedBlockFrames` > 0 and
// `requestedBlockCount` > 0 are what the program asked for (setDSPBufferSize); the plan
// keeps that block and at least that many of them.
PulseBufferPlan planPulseBuffer(std::uint32_t rate, int requestedBlockFrames, int requestedBlockCount) noexcept;

// The sink latency, in microseconds, that the server sets for a stream of `tlength` and
// `minreq` frames at `rate` that asks it to adjust the latency: half of what tlength
// leaves after two minreqs, and never below the 500 us that the server gives any sink.
// (A sink may allow less than its range; on a real device the figure can come out
// higher, never lower.)
std::uint64_t pulseSinkLatencyMicros(std::uint32_t rate, int tlengthFrames, int minreqFrames) noexcept;

}  // namespace quorvel::engine
