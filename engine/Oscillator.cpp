/*
 * Writes one of five waveforms to a mono float buffer, working from a phase that persists between
 * calls so that consecutive blocks join up. Each sample is taken from the current phase, and only
 * then does the phase advance by the gliding rate divided by the sample rate.
 */
#include "Oscillator.h"

#include <cmath>
#include <numbers>

namespace quorvel::engine {

// First, plain form of the kernel: a double-precision phase in [0, 1) for every
// shape and a fixed-seed generator for the noise.
struct Oscillator::State {
    double sampleRate = 48000.0;
    double phase = 0.0;
    OscillatorType type = OscillatorType::Sine;
    std::uint32_t noise = 0x12345678u;
};

bool isOscillatorType(int code) noexcept {
    return code == 0 || code == 1 || code == 2 || code == 4 || code == 5;
}

Oscillator::Oscillator() : m_state(std::make_unique<State>()) {}
Oscillator::~Oscillator() = default;

bool Oscillator::prepare(double sampleRate) {
    m_state->sampleRate = sampleRate;
    return true;
}

void Oscillator::setType(OscillatorType type) noexcept { m_state->type = type; }
OscillatorType Oscillator::type() const noexcept { return m_state->type; }

void Oscillator::render(float* out, int frames, double rateStart, double rateEnd) noexcept {
    State& s = *m_state;
    // Divided by frames - 1 so that the last frame advances at rateEnd: 100 to 103 over 4 frames
    // gives 100, 101, 102, 103. A single frame uses rateStart.
    const double step = frames > 1 ? (rateEnd - rateStart) / (frames - 1) : 0.0;
    for (int i = 0; i < frames; ++i) {
        const double p = s.phase;
        double v = 0.0;
        switch (s.type) {
        case OscillatorType::Sine: v = std::sin(2.0 * std::numbers::pi * p); break;
        case OscillatorType::Square: v = p < 0.5 ? 1.0 : -1.0; break;
        case OscillatorType::Sawtooth: v = 2.0 * p - 1.0; break;
        case OscillatorType::Triangle: v = p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p; break;
        case OscillatorType::Noise:
            s.noise = s.noise * 1664525u + 1013904223u;
            // The upper 24 bits, 0 to 16777215, map to -1 up to just below 1.
            v = static_cast<double>(s.noise >> 8) / 8388608.0 - 1.0;
            break;
        }
        out[i] = static_cast<float>(v);
        s.phase += (rateStart + step * i) / s.sampleRate;
        // Subtracting the floor also wraps a negative rate: -0.25 becomes 0.75.
        s.phase -= std::floor(s.phase);
    }
}

}  // namespace quorvel::engine
