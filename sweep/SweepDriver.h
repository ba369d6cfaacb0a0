// SweepDriver: the one place that turns a sweep's settings into engine calls. The live
// worker and the renderer both drive the engine through it: the table of waveforms to
// oscillator types, the start sequence and one pass of the loop. A new signal or mode is
// added here once.
//
// Beside it, checkSweepStart: what can be known to be unplayable when a sweep starts (a
// frequency the oscillator cannot play, a logarithmic sweep without a ratio, band steps
// with no band or no step time), so that both front ends refuse such settings before
// anything sounds, each in its own words.
//
// Threads: a driver is used by one thread at a time, the one that owns the engine's
// objects for the sweep (the worker thread, or the renderer's). checkSweepStart and the
// texts are pure and may be called from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "audio/AudioEngineMembers.h"
#include "sweep/SweepSchedule.h"
#include "sweep/SweepSettings.h"

namespace quorvel {

// The oscillator types, by waveform index of the list: sine, square, sawtooth,
// triangle, white, pink and brown noise. The engine's type 3 is never used.
inline constexpr std::array<float, 7> kOscillatorTypes{0.0f, 1.0f, 2.0f, 4.0f, 5.0f, 6.0f, 7.0f};

// The oscillator's rate range, Hz, as the engine takes it: 0 to 22000.
inline constexpr float kOscillatorMaxRate = 22000.0f;

// The oscillator type for a waveform index; none for an index outside the table.
std::optional<float> oscillatorTypeFor(std::int32_t waveform) noexcept;

// The rate a sweep starts on: freqFrom, except in the Bands mode, which starts on its
// first band (the limits themselves are never played there).
float sweepStartRate(const SweepSettings& settings, int bandsPerOctave = kDialogBandsPerOctave) noexcept;

class SweepDriver {
public:
    // `engine` is open (system initialised, oscillator created) and `settings` filled;
    // both must outlive the driver. bandsPerOctave serves the Bands mode.
    SweepDriver(AudioEngineMembers& engine, const SweepSettings& settings,
                int bandsPerOctave = kDialogBandsPerOctave) noexcept;

    // What the first half of the start sequence met. The engine's results are reported,
    // never acted on here: the worker ignores them, the renderer names the option.
    struct Begun {
        bool waveformKnown = false;  // the index was in the table: the tone was started
        FMOD_RESULT level = FMOD_OK;
        FMOD_RESULT type = FMOD_OK;
        FMOD_RESULT pan = FMOD_OK;
        float volumeRead = 0.0f;     // the channel's volume, as the engine reports it
        float frequencyRead = 0.0f;  // the channel's playback frequency, Hz
        float panRead = 0.0f;        // the channel's pan
    };

    // The start sequence up to the time base: with a known waveform, plays the
    // oscillator paused on the owner's channel (reused from the last sweep), sets the
    // level, the oscillator type and the pan, and unpauses when `sound` is set; then
    // reads back the channel's volume, frequency and pan, and sets the start rate. The
    // pan goes in while the channel is still paused, so the tone starts on its side.
    // Without a known waveform nothing is started, and the getters read whatever
    // channel the owner holds (none before the first sweep).
    Begun beginStart(bool sound) noexcept;

    // The rest of the start sequence, right after the time base is taken: the start
    // rate again, then the engine's update.
    struct Finished {
        FMOD_RESULT rate = FMOD_OK;
        FMOD_RESULT update = FMOD_OK;
    };
    Finished finishStart() noexcept;

    // The oscillator's rate in force, or nullopt when the engine does not say.
    std::optional<float> rateInForce() const noexcept;

    // One pass of the loop at `elapsedSeconds` from the time base: the schedule, then
    // unless it is finished, the rate and volume it gives and the engine's update (only
    // the update when it gives nothing to apply). A finished pass calls nothing.
    struct Pass {
        SweepPoint point{};
        FMOD_RESULT rate = FMOD_OK;
        FMOD_RESULT volume = FMOD_OK;
        FMOD_RESULT update = FMOD_OK;
    };
    Pass pass(double elapsedSeconds) noexcept;

    FMOD_RESULT setPaused(bool paused) noexcept;
    FMOD_RESULT update() noexcept;

    // The sweep's end: the channel paused, and an update so that the mixer hears it.
    // The channel stays allocated in the owner's slot for the next sweep.
    void end() noexcept;

    // Constant mode never consults the schedule: the tone holds freqFrom.
    bool constant() const noexcept;

private:
    AudioEngineMembers& m_engine;
    const SweepSettings& m_settings;
    int m_bandsPerOctave;
};

// The fields a start check can refuse.
enum class SweepField { FreqFrom, FreqTo, StepTime };

struct StartRefusal {
    enum class Reason {
        NotFinite,            // value: the field's value
        NotAboveZero,         // value
        NotBelowHalfRate,     // value, limit = half the mix rate
        AboveOscillatorMax,   // value, limit = kOscillatorMaxRate
        RatioNotPositive,     // value = freqTo, other = freqFrom (logarithmic mode)
        NoBandInRange,        // value = freqFrom, other = freqTo, nearest bands below and above
        BandNotBelowHalfRate, // value = the highest band played, limit = half the mix rate
        BandAboveOscillatorMax,  // value = the highest band played, limit = kOscillatorMaxRate
    };
    SweepField field = SweepField::FreqFrom;
    Reason reason = Reason::NotFinite;
    double value = 0.0;  // Hz, or for StepTime seconds
    double limit = 0.0;
    double other = 0.0;
    double nearestBelow = 0.0;
    double nearestAbove = 0.0;
    int bandsPerOctave = kDialogBandsPerOctave;
};

// What makes a sweep unplayable from its start, for the modes that play each value:
// freqFrom in every mode, freqTo in every mode but Constant (Smooth and Stepped move
// towards it, Logarithmic too), each finite, above 0, below half of `mixRate` and
// within the oscillator's range. The Logarithmic mode needs freqTo/freqFrom positive
// and finite; the Bands mode needs both limits positive and finite, at least one band
// between them, a step time above 0, and its highest band playable (the limits
// themselves are not played there). A mixRate of 0 or less leaves out the half-rate
// test. Unknown modes, and values that go wrong only during a sweep (a zero duration,
// a negative one in a cyclic sweep, a zero step time of the Stepped mode), pass.
std::optional<StartRefusal> checkSweepStart(const SweepSettings& settings, int bandsPerOctave,
                                            double mixRate) noexcept;

// The refusal as the renderer words it, naming its option and the limit:
// "--from: 30000 Hz is above half the rate, 22050 Hz".
std::string refusalInEnglish(const StartRefusal& refusal);

// The refusal as the dialog words it, in Russian, naming the field by its label:
// "Частота от, Гц: 30000 Гц выше половины частоты дискретизации вывода, 22050 Гц".
// UTF-8.
std::string refusalInRussian(const StartRefusal& refusal);

}  // namespace quorvel
