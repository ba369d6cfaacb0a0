/*
 * Turns the dialog's raw control states into one sweep's settings: each numeric text goes through
 * readNumberOr, which substitutes a fallback, and percentages and milliseconds then pass through
 * scaledDown.
 */
#include "sweep/SettingsFill.h"

#include "sweep/NumberReader.h"

namespace quorvel {
namespace {

float scaledDown(float value, double divisor) noexcept
{
    return static_cast<float>(static_cast<double>(value) / divisor);
}

std::int32_t flag(bool set) noexcept { return set ? 1 : 0; }

}  // namespace

float readNumberOr(std::string_view text, float fallback) noexcept
{
    // Only a missing number gives the fallback: "0" stays 0, and "1e99" stays infinity.
    return readNumber(text).value_or(fallback);
}

SweepSettings fillSweepSettings(const ControlStates& c) noexcept
{
    SweepSettings s{};
    s.waveform = c.waveformIndex;
    // Scaling follows the fallback, so "25" gives 0.25 and an empty text gives 50 / 100 = 0.5.
    s.level = scaledDown(readNumberOr(c.level, kFallbackLevelPercent), 100.0);
    s.sampleRate = readNumberOr(c.sampleRate, kFallbackSampleRate);
    s.pan = readNumberOr(c.pan, kFallbackPan);
    s.mode = c.modeIndex;
    s.cyclic = flag(c.cyclicChecked);
    s.freqFrom = readNumberOr(c.freqFrom, kFallbackFreqFrom);
    s.freqTo = readNumberOr(c.freqTo, kFallbackFreqTo);
    s.duration = readNumberOr(c.duration, kFallbackDuration);
    s.dipsEnabled = flag(c.dipsChecked);
    s.dipLevel = scaledDown(readNumberOr(c.dipLevel, kFallbackDipLevelPercent), 100.0);
    s.dipSpacing = readNumberOr(c.dipSpacing, kFallbackDipSpacing);
    s.dipWidth = readNumberOr(c.dipWidth, kFallbackDipWidth);
    // With 1 evaluateSweep takes its step length from stepTime, with 0 it derives it from
    // stepFreq; both are filled regardless.
    s.stepByTime = flag(!c.stepByTimeExists || c.stepByTimeChecked);
    s.stepTime = scaledDown(readNumberOr(c.stepTime, kFallbackStepTimeMs), 1000.0);
    s.stepFreq = readNumberOr(c.stepFreq, kFallbackStepFreq);
    return s;
}

}  // namespace quorvel
