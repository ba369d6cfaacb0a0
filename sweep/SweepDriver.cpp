/*
 * Runs a tone sweep on an FMOD oscillator and decides beforehand whether its settings can be
 * played. A sweep goes through beginStart, finishStart, repeated calls of pass with the elapsed
 * time until the point is finished, and then end. These calls share the engine's channel and
 * oscillator, and what they set reaches the mixer only with an FMOD_System_Update. checkSweepStart
 * touches no engine: it returns nothing for a sweep that may start, or a StartRefusal holding the
 * field, the reason and the numbers, which two functions turn into an English or a Russian
 * message.
 */
#include "sweep/SweepDriver.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/AudioEngine.h"

namespace quorvel {

std::optional<float> oscillatorTypeFor(std::int32_t waveform) noexcept {
    // The negative test must stay ahead of the cast to size_t below, which would turn -1 into a
    // huge index.
    if (waveform < 0 || waveform >= static_cast<std::int32_t>(kOscillatorTypes.size())) {
        return std::nullopt;
    }
    return kOscillatorTypes[static_cast<std::size_t>(waveform)];
}

SweepDriver::SweepDriver(AudioEngineMembers& engine, const SweepSettings& settings, int bandsPerOctave) noexcept
    : m_engine(engine), m_settings(settings), m_bandsPerOctave(bandsPerOctave) {}

// The rate to play before the first pass. In band mode that is the rate the schedule gives at time
// 0, since freqFrom need not be the middle of a band; if the schedule has nothing to apply there,
// or is already finished, freqFrom is used after all.
float sweepStartRate(const SweepSettings& settings, int bandsPerOctave) noexcept {
    if (settings.mode == static_cast<std::int32_t>(SweepMode::Bands)) {
        const SweepPoint first = evaluateSweep(settings, 0.0, bandsPerOctave);
        if (first.apply && !first.finished) {
            return first.rate;
        }
    }
    return settings.freqFrom;
}

// With an unknown waveform nothing is played and waveformKnown is not set, but the channel is
// still read and the start rate still set. No update is made here; finishStart does that.
SweepDriver::Begun SweepDriver::beginStart(bool sound) noexcept {
    Begun begun;
    const SweepSettings& s = m_settings;
    if (const std::optional<float> type = oscillatorTypeFor(s.waveform)) {
        begun.waveformKnown = true;
        // Started paused so that nothing is heard before volume, waveform and pan are in place.
        // FMOD_CHANNEL_REUSE takes the handle already in m_channel, and the call writes the
        // resulting handle back there for all later channel calls.
        FMOD_System_PlayDSP(m_engine.m_system, FMOD_CHANNEL_REUSE, m_engine.m_oscillator, true, &m_engine.m_channel);
        begun.level = FMOD_Channel_SetVolume(m_engine.m_channel, s.level);
        begun.type = FMOD_DSP_SetParameter(m_engine.m_oscillator, FMOD_DSP_OSCILLATOR_TYPE, *type);
        // The engine clamps the pan to -1 .. 1 and refuses a NaN; the channel then
        // keeps the centre that playing gave it.
        begun.pan = FMOD_Channel_SetPan(m_engine.m_channel, s.pan);
        // Without `sound` the channel stays paused, fully set up, until setPaused(false).
        if (sound) {
            FMOD_Channel_SetPaused(m_engine.m_channel, false);
        }
    }
    // The tone starts at the oscillator's previous rate: 440 Hz at the first sweep,
    // otherwise the last rate the previous sweep set, until the start rate below.
    FMOD_Channel_GetVolume(m_engine.m_channel, &begun.volumeRead);
    // This is the channel's playback frequency, not the pitch of the tone, which is the oscillator
    // parameter set below.
    FMOD_Channel_GetFrequency(m_engine.m_channel, &begun.frequencyRead);
    FMOD_Channel_GetPan(m_engine.m_channel, &begun.panRead);
    FMOD_DSP_SetParameter(m_engine.m_oscillator, FMOD_DSP_OSCILLATOR_RATE, sweepStartRate(s, m_bandsPerOctave));
    return begun;
}

// Sets the same rate as the end of beginStart, this time keeping the result for the caller, and
// then makes the update that hands the start's changes to the mixer.
SweepDriver::Finished SweepDriver::finishStart() noexcept {
    Finished finished;
    finished.rate = FMOD_DSP_SetParameter(m_engine.m_oscillator, FMOD_DSP_OSCILLATOR_RATE,
                                          sweepStartRate(m_settings, m_bandsPerOctave));
    finished.update = FMOD_System_Update(m_engine.m_system);
    return finished;
}

// Asks the engine instead of the settings, so after a refused rate it still gives the one that is
// playing.
std::optional<float> SweepDriver::rateInForce() const noexcept {
    float rate = 0.0f;
    if (FMOD_DSP_GetParameter(m_engine.m_oscillator, FMOD_DSP_OSCILLATOR_RATE, &rate) != FMOD_OK) {
        return std::nullopt;
    }
    return rate;
}

// Moves the tone to where the schedule has it at elapsedSeconds. A finished point returns before
// any engine call, so the last rate keeps sounding until the caller runs end.
SweepDriver::Pass SweepDriver::pass(double elapsedSeconds) noexcept {
    Pass pass;
    pass.point = evaluateSweep(m_settings, elapsedSeconds, m_bandsPerOctave);
    if (pass.point.finished) {
        return pass;
    }
    // Modes the schedule does not serve give nothing to apply; the update still runs.
    // Whatever the schedule yields goes to the engine untested: the engine refuses a
    // value that is not a number or out of its range and keeps the previous one.
    if (pass.point.apply) {
        pass.rate = FMOD_DSP_SetParameter(m_engine.m_oscillator, FMOD_DSP_OSCILLATOR_RATE, pass.point.rate);
        // The volume travels with the rate in each applied point, replacing the level that
        // beginStart set.
        pass.volume = FMOD_Channel_SetVolume(m_engine.m_channel, pass.point.volume);
    }
    pass.update = FMOD_System_Update(m_engine.m_system);
    return pass;
}

// Only requests the change; a call of update, or the next pass that is not finished, makes it
// heard.
FMOD_RESULT SweepDriver::setPaused(bool paused) noexcept { return FMOD_Channel_SetPaused(m_engine.m_channel, paused); }

FMOD_RESULT SweepDriver::update() noexcept { return FMOD_System_Update(m_engine.m_system); }

void SweepDriver::end() noexcept {
    // Our engine hands a change to the mixer only at the next update; without it the
    // tone would play on after the sweep has ended.
    FMOD_Channel_SetPaused(m_engine.m_channel, true);
    FMOD_System_Update(m_engine.m_system);
}

// Compared as integers because mode is a plain number that may lie outside SweepMode.
bool SweepDriver::constant() const noexcept {
    return m_settings.mode == static_cast<std::int32_t>(SweepMode::Constant);
}

// ---------------------------------------------------------------------------------
// The start check.

namespace {

using Reason = StartRefusal::Reason;

// Builds a refusal about a single value; those that need a second number or the neighbouring bands
// fill StartRefusal themselves. `limit` stays 0 where the reason has none.
std::optional<StartRefusal> refuse(SweepField field, Reason reason, double value, double limit = 0.0) {
    StartRefusal r;
    r.field = field;
    r.reason = reason;
    r.value = value;
    r.limit = limit;
    return r;
}

// A rate the oscillator is to play: finite, above 0, below half the mix rate and
// within its range.
std::optional<StartRefusal> checkRate(SweepField field, double value, double mixRate) {
    if (!std::isfinite(value)) return refuse(field, Reason::NotFinite, value);
    if (!(value > 0.0)) return refuse(field, Reason::NotAboveZero, value);
    // A mix rate of 0 or less skips this test. Half the rate itself is refused: at 44100 Hz, 22050
    // fails and 22000 passes. The next test differs in that its limit is still allowed.
    if (mixRate > 0.0 && !(value < mixRate / 2.0)) return refuse(field, Reason::NotBelowHalfRate, value, mixRate / 2.0);
    if (value > kOscillatorMaxRate) return refuse(field, Reason::AboveOscillatorMax, value, kOscillatorMaxRate);
    return std::nullopt;
}

// For the ends of a band range, which are not played themselves. They are therefore not held
// against the mix rate here; checkBands does that with the highest band inside them.
std::optional<StartRefusal> checkLimit(SweepField field, double value) {
    if (!std::isfinite(value)) return refuse(field, Reason::NotFinite, value);
    if (!(value > 0.0)) return refuse(field, Reason::NotAboveZero, value);
    return std::nullopt;
}

// The limits are checked first because the logarithm further down needs them finite and above 0.
std::optional<StartRefusal> checkBands(const SweepSettings& s, int bandsPerOctave, double mixRate) {
    const double f0 = s.freqFrom;
    const double f1 = s.freqTo;
    if (auto r = checkLimit(SweepField::FreqFrom, f0)) return r;
    if (auto r = checkLimit(SweepField::FreqTo, f1)) return r;
    const double h = s.stepTime;
    if (!std::isfinite(h)) return refuse(SweepField::StepTime, Reason::NotFinite, h);
    if (!(h > 0.0)) return refuse(SweepField::StepTime, Reason::NotAboveZero, h);
    const BandRange bands = bandRange(f0, f1, bandsPerOctave);
    if (bands.count == 0) {
        StartRefusal r;
        r.field = SweepField::FreqTo;
        r.reason = Reason::NoBandInRange;
        r.value = f0;
        r.other = f1;
        r.bandsPerOctave = bandsPerOctave;
        // The range lies between two neighbouring bands: the one below its lower limit
        // and the one above its upper limit.
        const double low = std::min(f0, f1);
        const double high = std::max(f0, f1);
        // The band number as a fraction, counted from 1000 Hz. With 3 bands per octave, 1100 Hz
        // gives 10 * log10(1.1) = 0.41 and 1200 Hz gives 0.79: no whole number lies between, so
        // the neighbours are bands 0 and 1.
        const double position = (10.0 * bandsPerOctave / 3.0) * std::log10(low / 1000.0);
        const int below = static_cast<int>(std::floor(position));
        r.nearestBelow = bandMidFrequency(below, bandsPerOctave);
        r.nearestAbove = bandMidFrequency(below + 1, bandsPerOctave);
        // A band at or under the upper limit cannot be the neighbour above the range. Rounding in
        // the logarithm can put the floor one band too low, and then the next band up is taken.
        if (r.nearestAbove <= high) r.nearestAbove = bandMidFrequency(below + 2, bandsPerOctave);
        return r;
    }
    // The highest band lies at the upper limit's end of the staircase.
    const int top = std::max(bands.first, bands.last);
    // A falling sweep has its highest band first, hence the maximum of both ends above.
    const double highest = bandMidFrequency(top, bandsPerOctave);
    // Blames the field that holds the upper limit: the start field when the sweep falls, the end
    // field when it rises or both are equal.
    const SweepField upper = f1 >= f0 ? SweepField::FreqTo : SweepField::FreqFrom;
    if (mixRate > 0.0 && !(highest < mixRate / 2.0)) {
        return refuse(upper, Reason::BandNotBelowHalfRate, highest, mixRate / 2.0);
    }
    // Compared as float because that is what the oscillator receives: a value that exceeds the
    // limit only in double precision passes.
    if (static_cast<float>(highest) > kOscillatorMaxRate) {
        return refuse(upper, Reason::BandAboveOscillatorMax, highest, kOscillatorMaxRate);
    }
    return std::nullopt;
}

}  // namespace

// Returns the first refusal found, looking at freqFrom before freqTo. A mixRate of 0 leaves out
// the half-rate tests. Modes without a case below are let through, as pass has nothing to apply
// for them.
std::optional<StartRefusal> checkSweepStart(const SweepSettings& s, int bandsPerOctave, double mixRate) noexcept {
    const double f0 = s.freqFrom;
    const double f1 = s.freqTo;
    switch (s.mode) {
    case static_cast<std::int32_t>(SweepMode::Constant):
        return checkRate(SweepField::FreqFrom, f0, mixRate);
    case static_cast<std::int32_t>(SweepMode::Smooth):
    case static_cast<std::int32_t>(SweepMode::Stepped):
        if (auto r = checkRate(SweepField::FreqFrom, f0, mixRate)) return r;
        return checkRate(SweepField::FreqTo, f1, mixRate);
    case static_cast<std::int32_t>(SweepMode::Logarithmic): {
        if (!std::isfinite(f0)) return refuse(SweepField::FreqFrom, Reason::NotFinite, f0);
        if (!std::isfinite(f1)) return refuse(SweepField::FreqTo, Reason::NotFinite, f1);
        const double ratio = f1 / f0;
        // Written as a negation so that the NaN of 0 / 0 is refused too. Two finite floats cannot
        // overflow a double quotient, so a ratio that is not finite means freqFrom is 0. Two
        // negative limits give a positive ratio and are caught by checkRate below.
        if (!(ratio > 0.0 && std::isfinite(ratio))) {
            StartRefusal r;
            // With a positive freqFrom only freqTo can spoil the ratio: 100 to -5 blames freqTo, 0
            // to 1000 blames freqFrom. Either way value is freqTo and other is freqFrom, the order
            // in which the messages print the quotient.
            r.field = f0 > 0.0 ? SweepField::FreqTo : SweepField::FreqFrom;
            r.reason = Reason::RatioNotPositive;
            r.value = f1;
            r.other = f0;
            return r;
        }
        if (auto r = checkRate(SweepField::FreqFrom, f0, mixRate)) return r;
        return checkRate(SweepField::FreqTo, f1, mixRate);
    }
    case static_cast<std::int32_t>(SweepMode::Bands):
        return checkBands(s, bandsPerOctave, mixRate);
    default:
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------------
// The texts. Numbers are written without the locale: a decimal point in every language.

namespace {

std::string number(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[64];
    // Six significant digits, without trailing zeros: 22050 stays "22050", 19952.62 becomes
    // "19952.6", and from a million on the exponent form appears, as in "1e+06". The buffer is
    // ample for that.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

const char* optionOf(SweepField field) {
    switch (field) {
    case SweepField::FreqFrom: return "--from";
    case SweepField::FreqTo: return "--to";
    case SweepField::StepTime: return "--step-time";
    }
    return "";
}

// These repeat the captions in the main dialog's template so that the user can find the field;
// change them together.
const char* labelOf(SweepField field) {
    switch (field) {
    case SweepField::FreqFrom: return "Частота от, Гц";
    case SweepField::FreqTo: return "Частота до, Гц";
    case SweepField::StepTime: return "Времени, мс";
    }
    return "";
}

// The value in the unit the field is typed in.
std::string typed(const StartRefusal& r, const char* hertz, const char* milliseconds) {
    // stepTime is kept in seconds but typed in milliseconds, so 0.2 is shown as 200; the six
    // digits of number hide what the float adds to it.
    if (r.field == SweepField::StepTime) return number(r.value * 1000.0) + " " + milliseconds;
    return number(r.value) + " " + hertz;
}

std::string bandName(int bandsPerOctave) {
    return "1/" + std::to_string(bandsPerOctave) + "-octave";
}

}  // namespace

std::string refusalInEnglish(const StartRefusal& r) {
    const std::string option = optionOf(r.field);
    switch (r.reason) {
    case Reason::NotFinite:
        return option + ": the number is not finite";
    case Reason::NotAboveZero:
        return option + ": " + typed(r, "Hz", "ms") + " is not above 0 " + (r.field == SweepField::StepTime ? "ms" : "Hz");
    case Reason::NotBelowHalfRate:
        // The value may equal the limit, and "above" would then be untrue: 22050 Hz at a rate of
        // 44100 is reported as "is not below".
        return option + ": " + typed(r, "Hz", "ms") + (r.value > r.limit ? " is above" : " is not below") +
               " half the rate, " + number(r.limit) + " Hz";
    case Reason::AboveOscillatorMax:
        return option + ": " + typed(r, "Hz", "ms") + " is above the oscillator's highest rate, " + number(r.limit) + " Hz";
    case Reason::RatioNotPositive:
        return option + ": a logarithmic sweep needs --to / --from positive and finite, not " + number(r.value) +
               " Hz / " + number(r.other) + " Hz";
    case Reason::NoBandInRange:
        // Both limits appear in the order typed, so a falling sweep reads from the higher to the
        // lower, while the nearest bands are given lower first.
        return option + ": no " + bandName(r.bandsPerOctave) + " band lies from " + number(r.value) + " Hz to " +
               number(r.other) + " Hz; the nearest are " + number(r.nearestBelow) + " Hz and " +
               number(r.nearestAbove) + " Hz";
    case Reason::BandNotBelowHalfRate:
        return option + ": the highest band, " + number(r.value) + " Hz, is" + (r.value > r.limit ? " above" : " not below") +
               " half the rate, " + number(r.limit) + " Hz";
    case Reason::BandAboveOscillatorMax:
        return option + ": the highest band, " + number(r.value) + " Hz, is above the oscillator's highest rate, " +
               number(r.limit) + " Hz";
    }
    // Reached only for a reason without a case above; the bare option name is still returned.
    return option;
}

std::string refusalInRussian(const StartRefusal& r) {
    const std::string label = labelOf(r.field);
    // Thirds of an octave have a word of their own in Russian; other divisions are written as a
    // fraction. Only the NoBandInRange message uses this text.
    const std::string bands = r.bandsPerOctave == 3 ? std::string("третьоктавных полос")
                                                    : "полос 1/" + std::to_string(r.bandsPerOctave) + " октавы";
    switch (r.reason) {
    case Reason::NotFinite:
        return label + ": значение не является конечным числом";
    case Reason::NotAboveZero:
        return label + ": " + typed(r, "Гц", "мс") + " — значение должно быть больше 0 " +
               (r.field == SweepField::StepTime ? "мс" : "Гц");
    case Reason::NotBelowHalfRate:
        return label + ": " + typed(r, "Гц", "мс") + (r.value > r.limit ? " выше" : " не ниже") +
               " половины частоты дискретизации вывода, " + number(r.limit) + " Гц";
    case Reason::AboveOscillatorMax:
        return label + ": " + typed(r, "Гц", "мс") + " выше наибольшей частоты генератора, " + number(r.limit) + " Гц";
    case Reason::RatioNotPositive:
        return label + ": для логарифмического изменения отношение «Частота до» к «Частота от» должно быть "
                       "положительным, а не " + number(r.value) + " / " + number(r.other);
    case Reason::NoBandInRange:
        return label + ": от " + number(r.value) + " до " + number(r.other) + " Гц нет ни одной средней частоты " +
               bands + "; ближайшие — " + number(r.nearestBelow) + " и " + number(r.nearestAbove) + " Гц";
    case Reason::BandNotBelowHalfRate:
        return label + ": верхняя полоса, " + number(r.value) + " Гц," + (r.value > r.limit ? " выше" : " не ниже") +
               " половины частоты дискретизации вывода, " + number(r.limit) + " Гц";
    case Reason::BandAboveOscillatorMax:
        return label + ": верхняя полоса, " + number(r.value) + " Гц, выше наибольшей частоты генератора, " +
               number(r.limit) + " Гц";
    }
    return label;
}

}  // namespace quorvel
