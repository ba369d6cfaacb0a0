#include "SweepWorker.h"

#include <array>
#include <cstdint>
#include <utility>

#include "SweepSchedule.h"
#include "engine/AudioEngine.h"


namespace quorvel {

namespace {

// The oscillator type for each waveform index of the list; the engine's type 3 is
// never used.
constexpr std::array<float, 5> kOscillatorTypes{0.0f, 1.0f, 2.0f, 4.0f, 5.0f};

// The high-resolution counter: a monotonic 64-bit tick count and its ticks per second.
using Counter = std::chrono::steady_clock;
constexpr double kTicksPerSecond =
    static_cast<double>(Counter::period::den) / static_cast<double>(Counter::period::num);

std::int64_t readCounter() noexcept {
    return static_cast<std::int64_t>(Counter::now().time_since_epoch().count());
}

}  // namespace

SweepWorker::SweepWorker(SweepOwner* owner) : SweepWorker(owner, SweepWorkerTestHooks{}) {}

SweepWorker::SweepWorker(SweepOwner* owner, SweepWorkerTestHooks hooks)
    : m_owner(owner), m_settings(owner->m_settings), m_hooks(std::move(hooks)) {
    // m_status starts all zero, m_stopEvent unsignalled and m_thread empty. If the
    // start throws, these members are destroyed with nothing to release and the
    // thread never ran, so no engine call has been made.
    if (m_hooks.beforeThreadStart) {
        m_hooks.beforeThreadStart();
    }
    m_thread.start(&SweepWorker::threadEntry, this);
    m_threadId = m_thread.id();
}

SweepWorker::~SweepWorker() {
    m_stopEvent.set();
    // The thread sees the event at its next poll, or wakes from the Constant-mode
    // wait, within microseconds. If it has not ended when the polite wait runs out,
    // the destructor does not return all the same: it goes on waiting without a
    // limit. The thread may still be inside an engine call on the owner's objects,
    // and once the destructor returns the owner is free to close the engine and this
    // worker's members are gone. A longer block of the UI thread is the lesser harm
    // than a use after free, and every step of the thread is bounded (the engine
    // never blocks), so the wait does end.
    if (!m_thread.waitFor(m_hooks.stopTimeout)) {
        // Nothing is released here and nothing is reported (the program keeps no
        // log); the close below is the unlimited wait.
    }
    m_thread.close();
}

// The thread keeps the normal priority it was started with. The loop never sleeps, so
// it occupies a processor for the whole sweep, and it must keep its pace when other
// programs load the machine: at the normal priority the scheduler gives it a fair
// share of a busy processor, where at the lowest level it got almost nothing (and the
// heard sweep became a staircase). It cannot starve the audio callback, whose thread
// runs at real-time priority where the system allows it, nor the UI thread, which
// sleeps between events and so always wins the processor back when it wakes.
unsigned SweepWorker::threadEntry(void* worker) noexcept {
    return static_cast<SweepWorker*>(worker)->run();
}

unsigned SweepWorker::run() noexcept {
    if (m_hooks.atThreadStart) {
        m_hooks.atThreadStart();
    }
    constexpr auto relaxed = std::memory_order_relaxed;
    SweepOwner& owner = *m_owner;
    const SweepSettings& settings = m_settings;

    // Start sequence. No engine result stops it; only the display uses two of them
    // (see the rate below).
    m_status.waveform.store(settings.waveform, relaxed);
    if (settings.waveform >= 0 && settings.waveform < static_cast<std::int32_t>(kOscillatorTypes.size())) {
        FMOD_System_PlayDSP(owner.m_system, FMOD_CHANNEL_REUSE, owner.m_oscillator, true, &owner.m_channel);
        FMOD_Channel_SetVolume(owner.m_channel, settings.level);
        FMOD_DSP_SetParameter(owner.m_oscillator, FMOD_DSP_OSCILLATOR_TYPE,
                              kOscillatorTypes[static_cast<std::size_t>(settings.waveform)]);
        // The pan is applied while the channel is still paused, so the tone starts on
        // its side instead of jumping there, and before the getters, so the display
        // shows the pan in force. The engine clamps it to -1 .. 1 and refuses a NaN;
        // the channel then keeps the centre that playing gave it.
        FMOD_Channel_SetPan(owner.m_channel, settings.pan);
        FMOD_Channel_SetPaused(owner.m_channel, false);
    }
    // Without a valid waveform nothing was started: the getters read whatever channel
    // the owner holds (none before the first sweep, and then the values stay 0).
    float volume = 0.0f;
    FMOD_Channel_GetVolume(owner.m_channel, &volume);
    m_status.volumePercent.store(volume * 100.0f, relaxed);
    float frequency = 0.0f;
    FMOD_Channel_GetFrequency(owner.m_channel, &frequency);
    m_status.channelFrequency.store(frequency, relaxed);
    float pan = 0.0f;
    FMOD_Channel_GetPan(owner.m_channel, &pan);
    m_status.channelPan.store(pan, relaxed);

    FMOD_DSP_SetParameter(owner.m_oscillator, FMOD_DSP_OSCILLATOR_RATE, settings.freqFrom);
    const std::int64_t timeBase = readCounter();
    // The display shows the rate in force. A start frequency the engine refuses
    // (negative, above its range, not finite) leaves the oscillator at its previous
    // rate, so that one is read back and shown instead of, say, "nan".
    if (FMOD_DSP_SetParameter(owner.m_oscillator, FMOD_DSP_OSCILLATOR_RATE, settings.freqFrom) == FMOD_OK) {
        m_status.rate.store(settings.freqFrom, relaxed);
    } else {
        float rateInForce = 0.0f;
        if (FMOD_DSP_GetParameter(owner.m_oscillator, FMOD_DSP_OSCILLATOR_RATE, &rateInForce) == FMOD_OK) {
            m_status.rate.store(rateInForce, relaxed);
        }
    }
    FMOD_System_Update(owner.m_system);

    if (settings.mode == static_cast<std::int32_t>(SweepMode::Constant)) {
        // Neither cyclic nor duration matters here; the sweep never ends by itself.
        m_stopEvent.wait();
    } else {
        // The loop never sleeps or yields between passes: the rate follows the
        // schedule as finely as the machine allows, and the engine's update runs on
        // every pass.
        // A pass allocates nothing and takes no lock.
        while (!m_stopEvent.isSet()) {
            const double elapsed = static_cast<double>(readCounter() - timeBase) / kTicksPerSecond;
            const SweepPoint point = evaluateSweep(settings, elapsed);
            if (point.finished) {
                break;
            }
            // Modes other than Smooth and Stepped cannot come from the dialog's list;
            // for them the schedule gives the end test and nothing to apply.
            if (point.apply) {
                // Whatever the schedule yields goes to the engine untested. The engine
                // refuses a rate or volume that is not a number (or out of its range)
                // and keeps the previous one; the status then keeps showing the value
                // last applied, so the display never reads "nan Гц".
                const FMOD_RESULT rateResult =
                    FMOD_DSP_SetParameter(owner.m_oscillator, FMOD_DSP_OSCILLATOR_RATE, point.rate);
                const FMOD_RESULT volumeResult = FMOD_Channel_SetVolume(owner.m_channel, point.volume);
                FMOD_System_Update(owner.m_system);
                if (rateResult == FMOD_OK) {
                    m_status.rate.store(point.rate, relaxed);
                }
                if (volumeResult == FMOD_OK) {
                    m_status.volumePercent.store(point.volume * 100.0f, relaxed);
                }
            } else {
                FMOD_System_Update(owner.m_system);
            }
        }
    }

    // Exit: the channel stays allocated and paused in the owner's m_channel, for the
    // next sweep to play on. Our engine hands a change to the mixer only at the next
    // update, so the pause is followed by one; without it the tone would play on
    // after the sweep has ended.
    if (m_hooks.beforeExit) {
        m_hooks.beforeExit();
    }
    FMOD_Channel_SetPaused(owner.m_channel, true);
    FMOD_System_Update(owner.m_system);
    return 0;
}

}  // namespace quorvel
