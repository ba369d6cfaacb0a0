// Measurements on a recorded tone for the worker's tests: rising zero crossings with
// linear interpolation between the two samples around each, the mean frequency over a
// window from them, onset and end of sound, and peaks.
//
// The mean frequency over a window is the number of whole periods between its first
// and last crossing divided by the time between them. For a rate that moves linearly
// that is exactly the rate at the midpoint of the two crossings, so the result is
// reported at that time.
#pragma once

#include <optional>
#include <vector>

namespace quorvel::workertest {

// Positions of the rising zero crossings, in samples (fractional).
std::vector<double> risingZeroCrossings(const std::vector<float>& signal);

struct FrequencyReading {
    double time;       // s: midpoint between the window's first and last crossing
    double frequency;  // Hz
};

// Mean frequency from the crossings that fall in [begin, end) seconds; nothing when
// fewer than three crossings fall there.
std::optional<FrequencyReading> frequencyBetween(const std::vector<double>& crossings, double sampleRate,
                                                 double begin, double end);

// Time in seconds of the first sample whose magnitude exceeds threshold.
std::optional<double> firstSoundTime(const std::vector<float>& signal, double sampleRate, float threshold);

// Time in seconds just after the last sample whose magnitude exceeds threshold.
std::optional<double> lastSoundTime(const std::vector<float>& signal, double sampleRate, float threshold);

// Largest magnitude in [begin, end) seconds (0 for an empty range).
float peakBetween(const std::vector<float>& signal, double sampleRate, double begin, double end);

}  // namespace quorvel::workertest
