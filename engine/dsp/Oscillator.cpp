#include "Oscillator.h"

#include <cmath>
#include <new>
#include <numbers>

#include "WavetableBank.h"
#include "engine/dsp/ColouredNoise.h"

namespace quorvel::engine {

namespace {

// The table reader is the engine's one hot loop: on x86-64 it is also built for
// AVX2 and FMA, picked at load time where the processor has them.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__) \
    && !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define QUORVEL_KERNEL_CLONES __attribute__((target_clones("default", "arch=x86-64-v3")))
#else
#define QUORVEL_KERNEL_CLONES
#endif

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Increments (rate / mix rate) above this fade out towards Nyquist; only mix rates
// below 44 kHz ever reach it at 22 kHz.
constexpr double kFadeStart = 0.499;
constexpr double kNyquist = 0.5;
// Fixed seed of the white noise's xorshift state: without a seed of the system's, every
// oscillator's white noise is the same sequence, run after run.
constexpr std::uint64_t kNoiseSeed = 0x9E3779B97F4A7C15ull;
// Type changes are crossfaded over at most this many frames (the fade at 192 kHz is 288).
constexpr int kMaxFadeFrames = 512;

double sanitizeRate(double rate) noexcept {
    // Not finite, negative or zero: the oscillator holds its phase.
    if (!(rate > 0.0) || !std::isfinite(rate)) return 0.0;
    if (rate > 1.0e7) return 1.0e7;
    return rate;
}

double nyquistGain(double inc) noexcept {
    if (inc <= kFadeStart) return 1.0;
    if (inc >= kNyquist) return 0.0;
    return (kNyquist - inc) / (kNyquist - kFadeStart);
}

}  // namespace

// Every shape shares one phase in [0, 1), kept in double and wrapped every period so
// that it keeps its full resolution however long the tone plays. Square, sawtooth and
// triangle read the shared band-limited tables; the sine is computed exactly.
struct Oscillator::State {
    double sampleRate = 48000.0;
    double phase = 0.0;
    OscillatorType type = OscillatorType::Sine;
    std::uint64_t noise = kNoiseSeed;
    bool seeded = false;
    std::uint64_t seed = kDefaultNoiseSeed;
    ColouredNoise pink{NoiseColour::Pink};
    ColouredNoise brown{NoiseColour::Brown};
    const WavetableBank* bank = nullptr;
    int level = 0;  // wavetable level of the last rendered frame
    // The type crossfade: the previous type fades out over fadeFrames frames.
    OscillatorType fadeFrom = OscillatorType::Sine;
    int fadeFrames = 72;
    int fadeLeft = 0;
    bool rendered = false;  // since prepare: before the first render a type change is not faded

    // Moves the phase on by `frames` frames of the gliding increment, as that many
    // calls of advance would (to rounding), for the shapes that have no use for it.
    void skip(int frames, double inc0, double dInc) noexcept {
        const double n = static_cast<double>(frames);
        phase += n * inc0 + dInc * n * (n - 1.0) * 0.5;
        if (phase >= 1.0 || phase < 0.0) phase -= std::floor(phase);
        if (phase >= 1.0) phase = 0.0;
    }

    void renderType(OscillatorType type, float* out, int frames, double inc0, double dInc) noexcept;

    void advance(double inc) noexcept {
        phase += inc;
        if (phase >= 1.0) {
            phase -= 1.0;
            if (phase >= 1.0) phase -= std::floor(phase);
        }
    }

    // Moves `level` to the crossfade span that holds inc and returns the weight of
    // the next level (the one with more harmonics).
    [[gnu::always_inline]] inline double locate(double inc) noexcept {
        const WavetableBank& b = *bank;
        const int last = b.levels() - 1;
        int j = level;
        while (j > 0 && inc > b.boundary(j)) --j;
        while (j < last && inc <= b.boundary(j + 1)) ++j;
        level = j;
        if (j == last) return 0.0;
        double a = (b.boundary(j) - inc) * b.spanInverse(j);
        if (a < 0.0) a = 0.0;  // above Nyquist: the fundamental fades by nyquistGain
        if (a > 1.0) a = 1.0;
        return a;
    }

    // Always inlined, so that the AVX2 clone of renderTable gets its own copy.
    [[gnu::always_inline]] inline double tableValue(WaveShape shape, double a) const noexcept {
        const WavetableBank& b = *bank;
        if (a >= 1.0) {
            // Past the crossfade: the next level alone.
            const WavetableBank::Table& upper = b.table(shape, level + 1);
            return b.readAt<false>(upper, upper, 0.0, phase);
        }
        if (a > 0.0) {
            // Both levels at one size: one set of weights, the samples blended.
            return b.readAt<true>(b.crossfadeLower(shape, level), b.table(shape, level + 1), a, phase);
        }
        const WavetableBank::Table& only = b.table(shape, level);
        return b.readAt<false>(only, only, 0.0, phase);
    }

    // The tables' descriptions are copied, so that the loop keeps them in registers
    // instead of reading them back after every store to `out`.
    template <bool Blend>
    [[gnu::always_inline]] inline void renderSteady(const WavetableBank::Table& first,
                                                    const WavetableBank::Table& second, double a, double g,
                                                    float* out, int frames, double inc) noexcept {
        const WavetableBank& b = *bank;
        const WavetableBank::Table lower = first;
        const WavetableBank::Table upper = second;
        double p = phase;
        for (int i = 0; i < frames; ++i) {
            out[i] = static_cast<float>(g * b.readAt<Blend>(lower, upper, a, p));
            p += inc;
            if (p >= 1.0) {
                p -= 1.0;
                if (p >= 1.0) p -= std::floor(p);
            }
        }
        phase = p;
    }

    QUORVEL_KERNEL_CLONES
    void renderTable(WaveShape shape, float* out, int frames, double inc0, double dInc) noexcept {
        if (dInc == 0.0) {
            // A steady rate: one level (or one crossfade) for the whole block.
            const double a = locate(inc0);
            const double g = nyquistGain(inc0);
            const WavetableBank& b = *bank;
            if (a >= 1.0) {
                const WavetableBank::Table& upper = b.table(shape, level + 1);
                renderSteady<false>(upper, upper, 0.0, g, out, frames, inc0);
            } else if (a > 0.0) {
                renderSteady<true>(b.crossfadeLower(shape, level), b.table(shape, level + 1), a, g, out, frames, inc0);
            } else {
                const WavetableBank::Table& only = b.table(shape, level);
                renderSteady<false>(only, only, 0.0, g, out, frames, inc0);
            }
            return;
        }
        for (int i = 0; i < frames; ++i) {
            const double inc = inc0 + dInc * i;
            const double a = locate(inc);
            out[i] = static_cast<float>(nyquistGain(inc) * tableValue(shape, a));
            advance(inc);
        }
    }
};

bool isOscillatorType(int code) noexcept {
    return code == 0 || code == 1 || code == 2 || (code >= 4 && code <= 7);
}

Oscillator::Oscillator() : m_state(std::make_unique<State>()) {}
Oscillator::~Oscillator() = default;

bool Oscillator::prepare(double sampleRate) {
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) return false;
    try {
        m_state->bank = &WavetableBank::instance();
    } catch (const std::bad_alloc&) {
        return false;
    }
    State& s = *m_state;
    s.sampleRate = sampleRate;
    s.fadeFrames = static_cast<int>(std::lround(kTypeFadeSeconds * sampleRate));
    if (s.fadeFrames < 1) s.fadeFrames = 1;
    if (s.fadeFrames > kMaxFadeFrames) s.fadeFrames = kMaxFadeFrames;
    s.fadeLeft = 0;
    s.rendered = false;
    s.noise = s.seeded ? (mixSeed(s.seed) | 1u) : kNoiseSeed;
    s.pink.prepare(sampleRate, s.seed);
    s.brown.prepare(sampleRate, s.seed ^ 0xD1B54A32D192ED03ull);
    return true;
}

void Oscillator::setNoiseSeed(std::uint64_t seed) noexcept {
    m_state->seeded = true;
    m_state->seed = seed;
}

void Oscillator::setType(OscillatorType type) noexcept {
    State& s = *m_state;
    if (type == s.type) return;
    // A change in the middle of a fade starts a new one from the type being left.
    s.fadeFrom = s.type;
    s.type = type;
    s.fadeLeft = s.rendered ? s.fadeFrames : 0;
}
OscillatorType Oscillator::type() const noexcept { return m_state->type; }

void Oscillator::State::renderType(OscillatorType t, float* out, int frames, double inc0, double dInc) noexcept {
    switch (t) {
    case OscillatorType::Sine:
        for (int i = 0; i < frames; ++i) {
            out[i] = static_cast<float>(std::sin(kTwoPi * phase));
            advance(inc0 + dInc * i);
        }
        return;
    case OscillatorType::Noise:
        // xorshift64*: uniform in [-1, 1) with a flat spectrum; RMS 1 / sqrt(3).
        for (int i = 0; i < frames; ++i) {
            std::uint64_t x = noise;
            x ^= x >> 12;
            x ^= x << 25;
            x ^= x >> 27;
            noise = x;
            const std::uint64_t r = x * 0x2545F4914F6CDD1Dull;
            out[i] = static_cast<float>(static_cast<double>(r >> 40) / 8388608.0 - 1.0);
            advance(inc0 + dInc * i);
        }
        return;
    case OscillatorType::PinkNoise:
        pink.render(out, frames);
        skip(frames, inc0, dInc);
        return;
    case OscillatorType::BrownNoise:
        brown.render(out, frames);
        skip(frames, inc0, dInc);
        return;
    case OscillatorType::Square:
    case OscillatorType::Sawtooth:
    case OscillatorType::Triangle:
        break;
    }
    if (bank == nullptr) {
        // Not prepared: nothing to read from. Silence rather than garbage.
        for (int i = 0; i < frames; ++i) out[i] = 0.0f;
        return;
    }
    const WaveShape shape = t == OscillatorType::Square     ? WaveShape::Square
                            : t == OscillatorType::Sawtooth ? WaveShape::Sawtooth
                                                            : WaveShape::Triangle;
    renderTable(shape, out, frames, inc0, dInc);
}

void Oscillator::render(float* out, int frames, double rateStart, double rateEnd) noexcept {
    if (frames <= 0) return;
    State& s = *m_state;
    const double inc0 = sanitizeRate(rateStart) / s.sampleRate;
    const double inc1 = sanitizeRate(rateEnd) / s.sampleRate;
    const double dInc = frames > 1 ? (inc1 - inc0) / (frames - 1) : 0.0;
    s.rendered = true;

    if (s.fadeLeft <= 0) {
        s.renderType(s.type, out, frames, inc0, dInc);
        return;
    }
    // A type change: the previous type plays on under the new one for the rest of the
    // fade, from the same phase, and the two are crossfaded linearly.
    const int n = frames < s.fadeLeft ? frames : s.fadeLeft;
    float previous[kMaxFadeFrames];
    const double phase = s.phase;
    const int level = s.level;
    s.renderType(s.fadeFrom, previous, n, inc0, dInc);
    s.phase = phase;
    s.level = level;
    s.renderType(s.type, out, frames, inc0, dInc);
    const float step = 1.0f / static_cast<float>(s.fadeFrames);
    const int done = s.fadeFrames - s.fadeLeft;
    for (int i = 0; i < n; ++i) {
        const float w = static_cast<float>(done + i + 1) * step;
        out[i] = w * out[i] + (1.0f - w) * previous[i];
    }
    s.fadeLeft -= n;
}

}  // namespace quorvel::engine
