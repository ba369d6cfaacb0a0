/*
 * Turns sweep settings into the marks and gap timings a render needs. walkSchedule evaluates the
 * schedule once per mix block, closes the open mark and opens a new one when the schedule changes,
 * and records the blocks where steps begin. GapGate takes such a list of blocks and tells which
 * blocks are muted and which keep the old rate. Fades and gaps are counted in whole blocks,
 * rounded up, so one that ends inside a block takes that whole block.
 */
#include "render/Marks.h"

#include <algorithm>
#include <cmath>

#include "sweep/SweepDriver.h"
#include "sweep/SweepSchedule.h"

namespace quorvel::render {

bool hasSteps(std::int32_t mode) noexcept {
    return mode == static_cast<std::int32_t>(SweepMode::Stepped) || mode == static_cast<std::int32_t>(SweepMode::Bands);
}

double nominalStepSeconds(const SweepSettings& s) noexcept {
    // Only the stepped mode has steps of equal frequency; any other staircase steps by time.
    if (s.stepByTime != 0 || s.mode != static_cast<std::int32_t>(SweepMode::Stepped)) {
        return std::fabs(static_cast<double>(s.stepTime));
    }
    // As the schedule finds it: rounded to float.
    const double f0 = s.freqFrom;
    const double f1 = s.freqTo;
    const double stepFreq = s.stepFreq;
    const double T = s.duration;
    // From 100 to 1100 Hz in 10 s, steps of 100 Hz last 100 / 1000 * 10 = 1 s. A falling sweep
    // gives a negative quotient, hence the absolute value.
    return std::fabs(static_cast<double>(static_cast<float>((stepFreq / (f1 - f0)) * T)));
}

std::uint64_t fadeBlocks(int rampFrames, int blockFrames) noexcept {
    const auto ramp = static_cast<std::uint64_t>(std::max(1, rampFrames));
    const auto block = static_cast<std::uint64_t>(std::max(1, blockFrames));
    // Adding block - 1 rounds the division up: 66 frames in blocks of 64 give 129 / 64 = 2.
    return (ramp + block - 1) / block;
}

std::uint64_t minimumGapBlocks(int rampFrames, int blockFrames) noexcept {
    return fadeBlocks(rampFrames, blockFrames) + 1;
}

std::uint64_t gapBlocksFor(double seconds, int sampleRate, int blockFrames) noexcept {
    // Written as a negation so that NaN gives no gap, as zero and negative times do.
    if (!(seconds > 0.0)) {
        return 0;
    }
    const double frames = std::round(seconds * sampleRate);
    // 0.1 s at 44100 Hz is 4410 frames, or 68.9 blocks of 64, so the gap takes 69.
    return static_cast<std::uint64_t>(std::ceil(frames / std::max(1, blockFrames)));
}

namespace {

double passOf(double t, double T) noexcept {
    return (T > 0.0 && std::isfinite(T)) ? std::trunc(t / T) : 0.0;
}

}  // namespace

Walk walkSchedule(const SweepSettings& s, const WalkFrame& f) {
    Walk walk;
    const std::uint64_t total = f.frames;
    const auto block = static_cast<std::uint64_t>(std::max(1, f.blockFrames));
    const auto ramp = static_cast<std::uint64_t>(std::max(1, f.rampFrames));
    // The render loop pauses before the block in which the final fade still ends
    // inside the file; nothing sounds in a file shorter than that.
    const std::uint64_t pauseBlock = total > ramp ? (total - ramp) / block : 0;
    // 44100 frames with a ramp of 66 and blocks of 64 pause at block 688, since 688 * 64 + 66 =
    // 44098 still fits.
    if (pauseBlock == 0) {
        return walk;
    }
    auto frameOf = [&](std::uint64_t n) { return std::min(total, n * block); };

    if (s.mode == static_cast<std::int32_t>(SweepMode::Constant)) {
        walk.marks.push_back({Mark::Kind::Tone, 0, frameOf(pauseBlock), s.freqFrom});
        return walk;
    }

    const bool steps = hasSteps(s.mode);
    const double rate = f.sampleRate;
    const double T = s.duration;
    std::vector<Mark>& marks = walk.marks;
    // Block 0 plays the start frequency at the level, before the schedule is asked.
    float held = sweepStartRate(s, f.bandsPerOctave);
    double pass = 0.0;
    bool inDip = false;
    double dipCentre = 0.0;
    // Indices, not pointers, because push_back may move the vector's storage.
    std::size_t openTone = 0;  // the step or pass mark still open
    std::size_t openDip = 0;   // the dip mark still open, while inDip
    marks.push_back({steps ? Mark::Kind::Step : Mark::Kind::Sweep, 0, 0, steps ? held : 0.0});

    std::uint64_t end = 0;
    std::uint64_t n = 1;
    for (; n * block < total; ++n) {
        if (n >= pauseBlock) {
            break;
        }
        const double t = static_cast<double>(n * block) / rate;
        const SweepPoint point = evaluateSweep(s, t, f.bandsPerOctave);
        if (point.finished) {
            break;
        }
        if (!point.apply) {
            continue;
        }
        const std::uint64_t at = frameOf(n);
        if (steps) {
            if (point.rate != held) {
                held = point.rate;
                // The old step ends at the change itself, while the new mark starts after the gap.
                // stepBlocks keeps the change, which GapGate counts from.
                marks[openTone].endFrame = at;
                walk.stepBlocks.push_back(n);
                openTone = marks.size();
                marks.push_back({Mark::Kind::Step, frameOf(n + f.gapBlocks), 0, point.rate});
            }
            continue;
        }
        const double p = passOf(t, T);
        if (p != pass) {
            pass = p;
            marks[openTone].endFrame = at;
            openTone = marks.size();
            marks.push_back({Mark::Kind::Sweep, at, 0, 0.0});
        }
        const bool dip = point.volume != s.level;
        double centre = 0.0;
        if (dip) {
            const double S = s.dipSpacing;
            const double W = s.dipWidth;
            // With spacing 1000, width 200 and rate 1950 this is 1000 * trunc(2.05) = 2000 Hz.
            centre = S * std::trunc((static_cast<double>(point.rate) + W / 2.0) / S);
        }
        // A new centre without a block between the dips closes one mark and opens the next at the
        // same frame.
        if (dip != inDip || (dip && centre != dipCentre)) {
            if (inDip) {
                marks[openDip].endFrame = at;
            }
            inDip = dip;
            dipCentre = centre;
            if (dip) {
                openDip = marks.size();
                marks.push_back({Mark::Kind::Dip, at, 0, centre});
            }
        }
    }
    // n is the block where the loop stopped, so whatever is still open closes there.
    end = frameOf(n);
    marks[openTone].endFrame = end;
    if (inDip) {
        marks[openDip].endFrame = end;
    }
    // A step whose gap fills it is never heard.
    marks.erase(std::remove_if(marks.begin(), marks.end(), [](const Mark& m) { return m.startFrame >= m.endFrame; }),
                marks.end());
    return walk;
}

GapGate::State GapGate::at(std::uint64_t block) noexcept {
    // m_next only moves forward, which is why blocks must be asked in order.
    while (m_next < m_steps.size() && m_steps[m_next] <= block) {
        ++m_next;
    }
    if (m_next == 0 || m_gap == 0) {
        return {};
    }
    // With a step at block 100, a gap of 5 and a hold of 2, blocks 100 and 101 are muted at the
    // old rate, 102 to 104 are muted only, and 105 sounds.
    const std::uint64_t since = block - m_steps[m_next - 1];
    return {since < m_gap, since < m_hold};
}

}  // namespace quorvel::render
