// The oscillator kernel: one tone generator's state and its render. Plain code that
// knows nothing of channels, threads or outputs; the mixer owns one per oscillator DSP.
//
// Threads: prepare() on the engine's calling thread (it may allocate); setType and
// render on the mixing thread only (they never allocate, lock or fail).
#pragma once

#include <cstdint>
#include <memory>

namespace quorvel::engine {

enum class OscillatorType : int {
    Sine = 0,
    Square = 1,
    Sawtooth = 2,
    Triangle = 4,
    Noise = 5,  // white
    PinkNoise = 6,
    BrownNoise = 7,
};

// True for the seven type codes above.
bool isOscillatorType(int code) noexcept;

class Oscillator {
public:
    Oscillator();
    ~Oscillator();
    Oscillator(const Oscillator&) = delete;
    Oscillator& operator=(const Oscillator&) = delete;

    static constexpr double kTypeFadeSeconds = 0.0015;

    // Sets the mix rate and builds whatever tables the waveforms need, and starts the
    // noise sequences (running the pink and brown filters in: some 0.2 ms). May allocate;
    // returns false when memory runs out. Called once before the first render.
    bool prepare(double sampleRate);

    // The noise sequences start from `seed` (see System::setRandomSeed) instead of the
    // defaults. Call it before prepare, which starts them; a later prepare restarts them.
    void setNoiseSeed(std::uint64_t seed) noexcept;

    // Takes effect at the next render, crossfaded from the previous type over
    // kTypeFadeSeconds (the mixer's ramp time); the phase carries on.
    void setType(OscillatorType type) noexcept;
    OscillatorType type() const noexcept;

    // Writes `frames` mono samples in [-1, 1] to out. The rate glides linearly from
    // rateStart (first frame) to rateEnd (last frame), both in Hz, 0 to 22000; the
    // phase stays continuous across calls and across rate changes. A rate of 0 (or
    // one that is negative or not finite) holds the waveform where it stands.
    //
    // Levels: the sine is sin(2 pi phase). Square, sawtooth and triangle are band-
    // limited to the mix rate's Nyquist and scaled so that no partial sum overshoots
    // full scale: the square by pi / 4 (its fundamental is 1.0, less 1e-6), the
    // sawtooth by 1 / 1.17898 (its Gibbs peak, less 1e-5), the triangle not at all. White noise
    // is uniform in [-1, 1), RMS 1 / sqrt(3) (-4.77 dBFS); pink and brown noise are Gaussian
    // with RMS kNoiseRmsDbfs (-18 dBFS), see ColouredNoise.h. Every oscillator plays the
    // same noise sequences, from the defaults or from the seed given. The noises ignore
    // the rate, but the phase moves on with it, so a tone after a noise carries on.
    void render(float* out, int frames, double rateStart, double rateEnd) noexcept;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace quorvel::engine
