// SweepWorker: runs one sweep on a thread of its own. The owner creates it on the heap
// when the user starts a sweep and deletes it to stop the sweep; at most one exists
// at a time, and a worker is never restarted.
//
// Threads: construction and destruction happen on the owner's (UI) thread, which may
// also read m_status and test m_thread with a zero time-out at any time. The worker's
// thread is the only caller of the audio engine from its start sequence to its exit;
// the owner must not touch the engine objects while a worker exists.
//
// What the owner must provide: m_settings filled, m_system initialised, m_oscillator
// created and m_channel null or the channel of the previous sweep, all of them valid
// for the worker's whole life.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "ManualResetEvent.h"
#include "SweepOwner.h"
#include "SweepSettings.h"
#include "SweepStatus.h"
#include "ThreadHandle.h"

namespace quorvel {

// How long the destructor waits for the thread before it stops waiting politely and
// falls back to waiting without a limit (see ~SweepWorker).
inline constexpr std::chrono::milliseconds kSweepStopTimeout{5000};

// Test-only seams. The program never sets them; tests use them to make the thread
// slow on purpose, to watch it from the inside and to make its start fail.
struct SweepWorkerTestHooks {
    // The destructor's polite wait.
    std::chrono::milliseconds stopTimeout = kSweepStopTimeout;
    // On the owner's thread, right before the thread is started; may throw.
    std::function<void()> beforeThreadStart;
    // On the worker thread, first of all.
    std::function<void()> atThreadStart;
    // On the worker thread, on the way out, before the channel is paused.
    std::function<void()> beforeExit;
};

class SweepWorker {
public:
    // Copies the owner's settings and starts the thread at once; returns without
    // waiting for the start sequence. Throws std::system_error when the thread cannot
    // be started (and std::bad_alloc when memory runs out): nothing is then left
    // behind, no engine call has been made and the owner stays idle.
    explicit SweepWorker(SweepOwner* owner);
    SweepWorker(SweepOwner* owner, SweepWorkerTestHooks hooks);

    // Sets the stop event and waits for the thread; the thread pauses the channel on
    // its way out. Returns only once the thread has ended.
    ~SweepWorker();

    SweepWorker(const SweepWorker&) = delete;
    SweepWorker& operator=(const SweepWorker&) = delete;

    // The zero time-out wait on m_thread: true once the thread has ended, which while
    // the worker exists means that a one-shot sweep has reached its end.
    bool threadEnded() const noexcept { return m_thread.ended(); }

    SweepOwner* m_owner;        // not owned
    SweepSettings m_settings;   // the sweep's own copy, taken at construction
    SweepStatus m_status;       // published for display, all zero at the start
    std::uint32_t m_threadId = 0xFFFFFFFFu;  // not read afterwards
    ThreadHandle m_thread;      // owned; signalled when the thread has ended
    ManualResetEvent m_stopEvent;  // manual reset, set once by the destructor

private:
    // The thread's entry: receives the worker, returns run's result as exit code.
    static unsigned threadEntry(void* worker) noexcept;
    // The thread body: start sequence, loop or wait, exit. Returns 0.
    unsigned run() noexcept;

    SweepWorkerTestHooks m_hooks;
};

}  // namespace quorvel
