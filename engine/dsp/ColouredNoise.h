// Pink and brown noise: a seeded random stream shaped by a bank of one-pole filters.
// Plain code, no threads of its own: the oscillator owns one per noise colour.
//
// The shaping filters are fitted in the z-plane to a power density that falls 3.01 dB
// (pink) or 6.02 dB (brown) per octave, from 15 Hz to 0.467 times the mix rate
// (22.4 kHz at 48 kHz), within 0.03 dB at every standard mix rate from 8 to 192 kHz;
// other rates use the nearest rate's filters, so the slope holds and the low end moves
// by their ratio. Both have a zero at DC: pink falls off below 2 Hz, brown is high-passed
// by two poles at 1.2 and 1.8 Hz. Both play at kNoiseRmsDbfs RMS: they are close to
// Gaussian, full scale lies 8 sigma above the RMS, and a 10-minute render's peak stays
// some 3 to 4.5 dB below it (the stream: four xorshift128+ generators side by side,
// period 2^128 - 1 each, so nothing repeats within any render).
//
// Threads: prepare() and seed() may take a while (they run the filters in to their
// steady state) and belong on the engine's calling thread; render() never allocates,
// locks or fails.
#pragma once

#include <cstdint>

namespace quorvel::engine {

// RMS level of pink and brown noise at full volume, dBFS (a sine of peak 1.0 is -3.01).
inline constexpr double kNoiseRmsDbfs = -18.0;

// The engine's noise sequences: the default seed, and how a seed of the system's
// (System::setRandomSeed) becomes one stream's starting state.
inline constexpr std::uint64_t kDefaultNoiseSeed = 0x9E3779B97F4A7C15ull;
std::uint64_t mixSeed(std::uint64_t seed) noexcept;

enum class NoiseColour : int { Pink, Brown };

class ColouredNoise {
public:
    static constexpr int kLanes = 8;

    explicit ColouredNoise(NoiseColour colour) noexcept;

    // Designs the filters for `sampleRate` Hz and runs them in from the seed.
    void prepare(double sampleRate, std::uint64_t seed) noexcept;
    // Restarts the stream from `seed` (filters already designed by prepare).
    void seed(std::uint64_t seed) noexcept;

    // Writes `frames` samples; the stream and the filters carry on across calls.
    void render(float* out, int frames) noexcept;

    // The designed filter, in parallel form: out = direct * x + sum of the lanes, each
    // lane s = pole * s + residue * x, x uniform in [-1, 1). For tests and benchmarks.
    float pole(int lane) const noexcept { return m_pole[lane]; }
    float residue(int lane) const noexcept { return m_residue[lane]; }
    float direct() const noexcept { return m_direct; }

private:
    void fillUniform(float* out, int frames) noexcept;
    void runIn() noexcept;

    NoiseColour m_colour;
    double m_sampleRate = 0.0;
    // Four xorshift128+ generators side by side (period 2^128 - 1 each), eight 32-bit
    // samples per step; the draws not yet used wait in m_spare.
    alignas(32) std::uint64_t m_rng0[4] = {};
    alignas(32) std::uint64_t m_rng1[4] = {};
    alignas(32) float m_spare[8] = {};
    int m_spareCount = 0;
    alignas(32) float m_pole[kLanes] = {};
    alignas(32) float m_residue[kLanes] = {};
    alignas(32) float m_state[kLanes] = {};
    float m_direct = 0.0f;
};

}  // namespace quorvel::engine
