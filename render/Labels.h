// The labels file: an Audacity label track, one line per mark, "start<TAB>end<TAB>text"
// with the times in seconds to the microsecond. The texts: a step or a constant tone
// "1000 Hz", a dip "dip 4000 Hz" (its centre), a sweep's pass "sweep 20 Hz to 20000 Hz".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/Marks.h"
#include "sweep/SweepSettings.h"

namespace quorvel::render {

// A frequency as the labels show it: at most two decimals, no trailing zeros ("31.62").
std::string hertzText(double hertz);
// A frame count as seconds with six decimals, independent of the locale ("1.500000").
std::string secondsText(std::uint64_t frames, int sampleRate);

std::string markText(const Mark& mark, const SweepSettings& settings);
std::string labelTrack(const std::vector<Mark>& marks, const SweepSettings& settings, int sampleRate);

// The frames of the WAV file's cue points: each mark's start, in order, once each.
std::vector<std::uint64_t> cueFrames(const std::vector<Mark>& marks);

}  // namespace quorvel::render
