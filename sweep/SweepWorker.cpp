#include "SweepWorker.h"

#include <optional>
#include <cstdint>
#include <utility>

#include "SweepDriver.h"


namespace quorvel {

namespace {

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
    const SweepSettings& settings = m_settings;
    SweepDriver driver(*m_owner, settings);

    // Start sequence. No engine result stops it; only the display uses two of them
    // (see the rate below).
    m_status.waveform.store(settings.waveform, relaxed);
    const SweepDriver::Begun begun = driver.beginStart(true);
    m_status.volumePercent.store(begun.volumeRead * 100.0f, relaxed);
    m_status.channelFrequency.store(begun.frequencyRead, relaxed);
    m_status.channelPan.store(begun.panRead, relaxed);
    const std::int64_t timeBase = readCounter();
    // The display shows the rate in force. A start frequency the engine refuses
    // (negative, above its range, not finite) leaves the oscillator at its previous
    // rate, so that one is read back and shown instead of, say, "nan".
    if (driver.finishStart().rate == FMOD_OK) {
        m_status.rate.store(sweepStartRate(settings), relaxed);
    } else if (const std::optional<float> inForce = driver.rateInForce()) {
        m_status.rate.store(*inForce, relaxed);
    }

    if (driver.constant()) {
        // Neither cyclic nor duration matters here; the sweep never ends by itself.
        m_stopEvent.wait();
    } else {
        // The loop never sleeps or yields between passes: the rate follows the
        // schedule as finely as the machine allows, and the engine's update runs on
        // every pass. A pass allocates nothing and takes no lock.
        while (!m_stopEvent.isSet()) {
            const double elapsed = static_cast<double>(readCounter() - timeBase) / kTicksPerSecond;
            const SweepDriver::Pass pass = driver.pass(elapsed);
            if (pass.point.finished) {
                break;
            }
            // A value the engine refused leaves the status at the value last applied,
            // so the display never reads "nan Гц". Modes the schedule does not serve
            // apply nothing.
            if (pass.point.apply) {
                if (pass.rate == FMOD_OK) {
                    m_status.rate.store(pass.point.rate, relaxed);
                }
                if (pass.volume == FMOD_OK) {
                    m_status.volumePercent.store(pass.point.volume * 100.0f, relaxed);
                }
            }
        }
    }

    // Exit: the channel stays allocated and paused in the owner's m_channel, for the
    // next sweep to play on.
    if (m_hooks.beforeExit) {
        m_hooks.beforeExit();
    }
    driver.end();
    return 0;
}

}  // namespace quorvel
