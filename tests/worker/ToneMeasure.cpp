/*
 * Turns recorded samples into times, frequencies and peaks using functions that keep no state.
 * Crossing positions are fractional sample indices, which frequencyBetween takes together with the
 * sample rate to work in seconds. The onset, end and peak functions scan the samples directly.
 */
#include "ToneMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace quorvel::workertest {

std::vector<double> risingZeroCrossings(const std::vector<float>& signal) {
    std::vector<double> crossings;
    for (std::size_t i = 1; i < signal.size(); ++i) {
        const float a = signal[i - 1];
        const float b = signal[i];
        // A sample of exactly zero counts once, as the end of a rise: -1, 0, 1 gives one crossing.
        // It also makes b - a positive, so the division cannot be by zero.
        if (a < 0.0f && b >= 0.0f) {
            // With a = -1 and b = 3 at i = 5, the crossing lies at 4 + 1/4 = 4.25.
            crossings.push_back(static_cast<double>(i - 1) + static_cast<double>(-a) / static_cast<double>(b - a));
        }
    }
    return crossings;
}

std::optional<FrequencyReading> frequencyBetween(const std::vector<double>& crossings, double sampleRate,
                                                 double begin, double end) {
    // The binary search needs ascending crossings, the order risingZeroCrossings produces.
    const auto first = std::lower_bound(crossings.begin(), crossings.end(), begin * sampleRate);
    const auto last = std::lower_bound(first, crossings.end(), end * sampleRate);
    const auto count = last - first;
    if (count < 3) {
        return std::nullopt;
    }
    const double t0 = *first / sampleRate;
    const double t1 = *(last - 1) / sampleRate;
    // Crossings at 0, 0.01 and 0.02 s span two periods: 2 / 0.02 = 100 Hz, reported at 0.01 s.
    return FrequencyReading{(t0 + t1) / 2.0, static_cast<double>(count - 1) / (t1 - t0)};
}

std::optional<double> firstSoundTime(const std::vector<float>& signal, double sampleRate, float threshold) {
    for (std::size_t i = 0; i < signal.size(); ++i) {
        if (std::fabs(signal[i]) > threshold) {
            return static_cast<double>(i) / sampleRate;
        }
    }
    return std::nullopt;
}

std::optional<double> lastSoundTime(const std::vector<float>& signal, double sampleRate, float threshold) {
    for (std::size_t i = signal.size(); i > 0; --i) {
        if (std::fabs(signal[i - 1]) > threshold) {
            return static_cast<double>(i) / sampleRate;
        }
    }
    return std::nullopt;
}

float peakBetween(const std::vector<float>& signal, double sampleRate, double begin, double end) {
    // Clamping happens before the cast because converting a negative double to size_t is
    // undefined.
    const auto clampIndex = [&](double seconds) {
        const double index = std::floor(seconds * sampleRate);
        return static_cast<std::size_t>(std::clamp(index, 0.0, static_cast<double>(signal.size())));
    };
    float peak = 0.0f;
    for (std::size_t i = clampIndex(begin); i < clampIndex(end); ++i) {
        peak = std::max(peak, std::fabs(signal[i]));
    }
    return peak;
}

}  // namespace quorvel::workertest
