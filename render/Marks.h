// Where a render's tones begin and end: the steps of a staircase, the passes and dips
// of a sweep, the whole of a constant tone. Found by walking the schedule exactly as
// the render loop does, block by block, so that a new schedule mode fits in without a
// change here: a staircase is marked at every change of the held rate, a sweep at
// every new pass (a new whole period of the duration) and every entry into and exit
// from a dip (a volume other than the level). Pure: settings in, marks out.
//
// The gap: in a staircase, the first `gap` of every step after the file's first is
// silent. It does not move the schedule: each step still begins where the schedule
// puts it, and the gap takes its first blocks. The channel is paused for the gap's
// blocks (the engine's fade out and in), and the old rate is held until the fade out
// has ended, so that the new rate begins in silence and never glides audibly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sweep/SweepSettings.h"

namespace quorvel::render {

struct Mark {
    enum class Kind { Tone, Step, Sweep, Dip };
    Kind kind = Kind::Tone;
    std::uint64_t startFrame = 0;  // where the tone is heard from (after a gap)
    std::uint64_t endFrame = 0;    // where it begins to fade out or change
    double rate = 0.0;             // Hz: the tone's or step's rate, the dip's centre; 0 for a sweep
};

// What a walk needs besides the settings: the file's frames, its rate, the mix block.
struct WalkFrame {
    int sampleRate = 44100;
    std::uint64_t frames = 0;
    int blockFrames = 64;
    int rampFrames = 66;          // the engine's fade, in frames
    std::uint64_t gapBlocks = 0;  // 0: no gap
    int bandsPerOctave = kDialogBandsPerOctave;  // the band series of the Bands mode
};

// Whether a mode is a staircase (held rates with steps between them), which a gap may
// separate. A new staircase mode is added here.
bool hasSteps(std::int32_t mode) noexcept;

// The step time of a staircase's settings, s: the step time, or for the stepped mode's
// steps of equal frequency the time that one step of that height takes. Not negative.
double nominalStepSeconds(const SweepSettings& settings) noexcept;

// The engine's fade in blocks (rounded up), and the fewest gap blocks that fit a fade
// out, one block in silence at the new rate, then the fade in: fade blocks + 1.
std::uint64_t fadeBlocks(int rampFrames, int blockFrames) noexcept;
std::uint64_t minimumGapBlocks(int rampFrames, int blockFrames) noexcept;
// A gap of `seconds`, rounded up to whole blocks.
std::uint64_t gapBlocksFor(double seconds, int sampleRate, int blockFrames) noexcept;

struct Walk {
    std::vector<Mark> marks;                // in time order (a dip inside its sweep's pass)
    std::vector<std::uint64_t> stepBlocks;  // the blocks where a staircase's steps after the first begin
};

// The render loop's schedule, walked. Pure.
Walk walkSchedule(const SweepSettings& settings, const WalkFrame& frame);

// The gap's effect on each block, for the render loop. Blocks are asked in order.
class GapGate {
public:
    GapGate(std::vector<std::uint64_t> stepBlocks, std::uint64_t gapBlocks, std::uint64_t holdBlocks)
        : m_steps(std::move(stepBlocks)), m_gap(gapBlocks), m_hold(holdBlocks) {}
    struct State {
        bool muted = false;     // the channel is paused in this block
        bool holdRate = false;  // the schedule's rate is not set in this block
    };
    State at(std::uint64_t block) noexcept;

private:
    std::vector<std::uint64_t> m_steps;
    std::uint64_t m_gap;
    std::uint64_t m_hold;
    std::size_t m_next = 0;
};

}  // namespace quorvel::render
