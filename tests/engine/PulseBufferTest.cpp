// The sound server stream's buffer request: the block, tlength and minreq at each rate,
// and the sink latency that the server's rule gives for them.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/output/PulseBuffer.h"

namespace {

using quorvel::engine::kLeastSinkLatencyMicros;
using quorvel::engine::planPulseBuffer;
using quorvel::engine::pulseSinkLatencyMicros;

struct PlanCase {
    std::uint32_t rate;
    int askedBlock;  // 0: the stream's own choice
    int askedCount;
    int block;       // frames
    int minreq;      // frames
    int tlength;     // frames
    std::uint64_t sinkMicros;
};

class PulseBufferPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PulseBufferPlanTest, GivesTheBlockTheWholeLatencyAndTheSinkItsShare) {
    const PlanCase& c = GetParam();
    const auto plan = planPulseBuffer(c.rate, c.askedBlock, c.askedCount);
    EXPECT_EQ(plan.blockFrames, c.block);
    EXPECT_EQ(plan.minreqFrames, c.minreq);
    EXPECT_EQ(plan.tlengthFrames, c.tlength);
    EXPECT_EQ(pulseSinkLatencyMicros(c.rate, plan.tlengthFrames, plan.minreqFrames), c.sinkMicros);
}

INSTANTIATE_TEST_SUITE_P(Rates, PulseBufferPlanTest, ::testing::Values(
    // Whole 5 ms blocks, four of them: 20 ms in all, 5 ms for the sink.
    PlanCase{8000, 0, 2, 40, 40, 160, 5000},
    PlanCase{16000, 0, 2, 80, 80, 320, 5000},
    PlanCase{32000, 0, 2, 160, 160, 640, 5000},
    PlanCase{48000, 0, 2, 240, 240, 960, 5000},  // as it always was
    PlanCase{88200, 0, 2, 441, 441, 1764, 5000},
    PlanCase{96000, 0, 2, 480, 480, 1920, 5000},
    PlanCase{176400, 0, 2, 882, 882, 3528, 5000},
    PlanCase{192000, 0, 2, 960, 960, 3840, 5000},
    // No whole 5 ms block: the next frame above it, still four blocks, and a minreq one
    // frame short so that the sink's share rounds to a whole block (221 frames, not 220).
    PlanCase{11025, 0, 2, 56, 55, 224, 5170},
    PlanCase{22050, 0, 2, 111, 110, 444, 5080},
    PlanCase{44100, 0, 2, 221, 220, 884, 5034},
    // A block the program asked for is kept, with more blocks until the sink has 4 ms and
    // a whole block: a large one is not left at the server's floor.
    PlanCase{48000, 1024, 2, 1024, 1023, 4096, 21354},
    PlanCase{48000, 240, 6, 240, 240, 1440, 10000},
    PlanCase{44100, 441, 2, 441, 441, 1764, 10000}));

struct RuleCase {
    std::uint32_t rate;
    int tlength;
    int minreq;
    std::uint64_t sinkMicros;
};

class PulseSinkRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PulseSinkRuleTest, HalvesWhatTwoMinreqsLeaveDownToTheFloor) {
    const RuleCase& c = GetParam();
    EXPECT_EQ(pulseSinkLatencyMicros(c.rate, c.tlength, c.minreq), c.sinkMicros);
}

INSTANTIATE_TEST_SUITE_P(Requests, PulseSinkRuleTest, ::testing::Values(
    RuleCase{44100, 882, 441, 500},   // 20 ms with 10 ms blocks: nothing left, the floor
    RuleCase{44100, 1323, 441, 5000}, // 30 ms with 10 ms blocks
    RuleCase{48000, 960, 240, 5000},
    RuleCase{22050, 512, 128, 5805},  // microseconds rounded down before the rule
    RuleCase{48000, 240, 240, 500},   // tlength below two minreqs
    RuleCase{48000, 1008, 240, 5500}));

// At every whole rate from 8 to 192 kHz: the sink gets at least 4 ms and a whole block,
// the block is at most 6 ms, and the whole latency is the fewest whole blocks that reach
// 20 ms.
TEST(PulseBufferPlan, LeavesTheSinkFourMillisecondsAtEveryRateWithTheLeastLatency) {
    for (std::uint32_t rate = 8000; rate <= 192000; ++rate) {
        const auto plan = planPulseBuffer(rate, 0, 2);
        const std::uint64_t block = static_cast<std::uint64_t>(plan.blockFrames);
        const std::uint64_t tlength = static_cast<std::uint64_t>(plan.tlengthFrames);
        const std::uint64_t sink = pulseSinkLatencyMicros(rate, plan.tlengthFrames, plan.minreqFrames);
        ASSERT_GE(sink, kLeastSinkLatencyMicros) << rate;
        ASSERT_GE(sink * rate / 1000000, block) << rate;
        ASSERT_TRUE(plan.minreqFrames == plan.blockFrames || plan.minreqFrames + 1 == plan.blockFrames) << rate;
        ASSERT_LE(block * 1000, rate * 6ull) << rate;
        ASSERT_EQ(tlength % block, 0u) << rate;
        ASSERT_GE(tlength * 50, rate) << rate;                 // at least 20 ms
        ASSERT_LT((tlength - block) * 50, rate) << rate;       // one block less would not be
    }
}

}  // namespace
