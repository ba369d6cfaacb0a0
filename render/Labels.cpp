/*
 * Turns marks into text and cue positions. The label track has one line per mark, built from its
 * start and end in seconds and a name that may carry frequencies. The cue list keeps only start
 * frames, sorted and without repeats, so its entries need not match the marks by index.
 */
#include "render/Labels.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace quorvel::render {

std::string hertzText(double hertz) {
    if (!std::isfinite(hertz)) {
        return "?";
    }
    // Hundredths, rounded once, printed as integers so that no locale enters.
    const double hundredths = std::round(std::fabs(hertz) * 100.0);
    const auto whole = static_cast<std::uint64_t>(hundredths / 100.0);
    // The hundredths are already whole, so this remainder runs from 0 to 99: 440.5 gives 44050,
    // then 440 and 50, printed as "440.5"; 7.05 leaves 5, which needs the padded form.
    const auto fraction = static_cast<unsigned>(hundredths - static_cast<double>(whole) * 100.0);
    char text[48];
    if (fraction == 0) {
        std::snprintf(text, sizeof text, "%s%" PRIu64, hertz < 0 ? "-" : "", whole);
    } else if (fraction % 10 == 0) {
        std::snprintf(text, sizeof text, "%s%" PRIu64 ".%u", hertz < 0 ? "-" : "", whole, fraction / 10);
    } else {
        std::snprintf(text, sizeof text, "%s%" PRIu64 ".%02u", hertz < 0 ? "-" : "", whole, fraction);
    }
    return text;
}

std::string secondsText(std::uint64_t frames, int sampleRate) {
    const std::uint64_t rate = static_cast<std::uint64_t>(std::max(1, sampleRate));
    // Microseconds, rounded to nearest, in whole numbers.
    const std::uint64_t whole = frames / rate;
    // Splitting off whole seconds first keeps the product below small: the rest is under one
    // second of frames, so a long track cannot overflow it. One frame at 48000 Hz gives 1024000 /
    // 48000, or 21 microseconds.
    const std::uint64_t rest = frames % rate;
    std::uint64_t micro = (rest * 1000000 + rate / 2) / rate;
    std::uint64_t seconds = whole;
    // Rounding up can reach a full second only at rates of 2000000 and above; without the carry
    // the fraction would print seven digits.
    if (micro == 1000000) {
        micro = 0;
        ++seconds;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%" PRIu64 ".%06" PRIu64, seconds, micro);
    return text;
}

std::string markText(const Mark& mark, const SweepSettings& settings) {
    switch (mark.kind) {
    case Mark::Kind::Tone:
    case Mark::Kind::Step: return hertzText(mark.rate) + " Hz";
    case Mark::Kind::Dip: return "dip " + hertzText(mark.rate) + " Hz";
    case Mark::Kind::Sweep: break;
    }
    // A sweep's ends come from the settings, not from the mark's own rate.
    return "sweep " + hertzText(settings.freqFrom) + " Hz to " + hertzText(settings.freqTo) + " Hz";
}

std::string labelTrack(const std::vector<Mark>& marks, const SweepSettings& settings, int sampleRate) {
    std::string text;
    for (const Mark& mark : marks) {
        text += secondsText(mark.startFrame, sampleRate);
        text += '\t';
        text += secondsText(mark.endFrame, sampleRate);
        text += '\t';
        text += markText(mark, settings);
        text += '\n';
    }
    return text;
}

std::vector<std::uint64_t> cueFrames(const std::vector<Mark>& marks) {
    std::vector<std::uint64_t> frames;
    frames.reserve(marks.size());
    for (const Mark& mark : marks) {
        frames.push_back(mark.startFrame);
    }
    // Sorting must come first, as std::unique drops only neighbouring repeats: 480, 0, 480 becomes
    // 0, 480.
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

}  // namespace quorvel::render
