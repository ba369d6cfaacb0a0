#include "engine/output/PulseBuffer.h"

#include <algorithm>

namespace quorvel::engine {

namespace {

// The whole latency when the program asks for nothing else: 20 ms. The server asks for
// each block from its main thread, which runs at a raised but not a real-time priority:
// with 10 ms in all, a busy machine (compilers on every core) made it ask too late about
// once in three seconds; more than 20 ms bought nothing more in the runs measured (what
// still dropped out there were stalls of the whole machine, of 25 to 50 ms).
constexpr std::uint64_t kTotalLatencyMicros = 20000;

// What the server makes of a number of frames: whole microseconds, rounded down.
std::uint64_t micros(std::uint32_t rate, std::uint64_t frames) noexcept { return frames * 1000000u / rate; }

// And of a number of microseconds: whole frames, rounded down.
std::uint64_t frames(std::uint32_t rate, std::uint64_t micros) noexcept { return micros * rate / 1000000u; }

}  // namespace

std::uint64_t pulseSinkLatencyMicros(std::uint32_t rate, int tlengthFrames, int minreqFrames) noexcept {
    constexpr std::uint64_t kServerFloorMicros = 500;
    const std::uint64_t tlength = micros(rate, static_cast<std::uint64_t>(std::max(tlengthFrames, 0)));
    const std::uint64_t minreq = micros(rate, static_cast<std::uint64_t>(std::max(minreqFrames, 0)));
    const std::uint64_t sink = tlength > 2 * minreq ? (tlength - 2 * minreq) / 2 : 0;
    return std::max(sink, kServerFloorMicros);
}

// Why these figures. With PA_STREAM_ADJUST_LATENCY the server splits tlength: two
// minreqs of margin, and half of the rest for the sink, (tlength - 2 minreq) / 2. The
// stream writes one block per request, so minreq is the block, and tlength a whole
// number of blocks: n blocks leave the sink (n - 2) / 2 blocks. With 4 blocks of 5 ms,
// the 20 ms in all give the sink 5 ms: the least whole latency that still leaves it at
// least 4 ms takes blocks of at most 6 ms, and 5 ms blocks keep some room above 4 ms for
// the server's rounding to whole microseconds.
//
// The block: exactly 5 ms wherever that is a whole number of frames (every rate that is a
// multiple of 200 Hz: 240 at 48 kHz, 480 at 96 kHz, 441 at 88.2 kHz). A timer-driven sink
// (the server's null sink, network sinks) advances its clock by each chunk's length in
// whole microseconds, so blocks of a fractional number of them make it play slightly
// fast; a whole-millisecond block avoids that. At 44.1, 22.05 and 11.025 kHz the only
// whole-millisecond blocks are 10 ms and longer, which with 20 ms in all would leave
// the sink nothing at all (the server's 0.5 ms floor) and, lifted to 4 ms, 30 ms of
// latency. There the block is the next frame above 5 ms (221 at 44.1 kHz): on a real
// device the device's clock drives the sink and the rounding plays no part.
//
// Minreq is the block, or one frame less where the server's rounding would otherwise
// leave the sink less than a block. The server rounds tlength and minreq down to whole microseconds before
// its rule, and the sink's share back down to whole frames: at 44.1 kHz four blocks of
// 221 frames leave the sink 5011 us, 220.98 frames, so a null sink would take each block
// as 220 frames and then 1, twice the work, and its clock would gain on both pieces. A
// minreq of 220 frames leaves it 5034 us, 221 frames: each block whole. The server still
// asks for a whole block at a time, since that is what the sink takes.
//
// A block the program asked for is kept, and tlength grows by whole blocks until the
// sink has its 4 ms and a whole block, so that a large block never starves the sink.
PulseBufferPlan planPulseBuffer(std::uint32_t rate, int requestedBlockFrames, int requestedBlockCount) noexcept {
    rate = std::clamp<std::uint32_t>(rate, 8000, 192000);
    PulseBufferPlan plan;
    if (requestedBlockFrames > 0) {
        plan.blockFrames = requestedBlockFrames;
    } else if (rate % 200 == 0) {
        plan.blockFrames = static_cast<int>(rate / 200);
    } else {
        plan.blockFrames = static_cast<int>((rate + 199) / 200);
    }
    const auto block = static_cast<std::uint64_t>(plan.blockFrames);
    const std::uint64_t totalFrames = (kTotalLatencyMicros * rate + 999999) / 1000000;
    auto blocks = std::max<std::uint64_t>({1, static_cast<std::uint64_t>(std::max(requestedBlockCount, 1)),
                                           (totalFrames + block - 1) / block});
    for (;; ++blocks) {
        for (std::uint64_t minreq = block; minreq + 1 >= block && minreq > 0; --minreq) {
            const std::uint64_t sink =
                pulseSinkLatencyMicros(rate, static_cast<int>(blocks * block), static_cast<int>(minreq));
            if (sink >= kLeastSinkLatencyMicros && frames(rate, sink) >= block) {
                plan.minreqFrames = static_cast<int>(minreq);
                plan.tlengthFrames = static_cast<int>(blocks * block);
                return plan;
            }
        }
    }
}

}  // namespace quorvel::engine
