// ManualResetEvent: an unnamed event that starts unsignalled and, once set, stays set
// for every later wait. The worker's stop event and the signal of its thread's end.
//
// Threads: any thread may set it and any thread may wait on it. The zero time-out
// wait is a single atomic load, cheap enough for a loop that polls it on every pass;
// the blocking waits sleep on a condition variable.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quorvel {

class ManualResetEvent {
public:
    ManualResetEvent() = default;
    ManualResetEvent(const ManualResetEvent&) = delete;
    ManualResetEvent& operator=(const ManualResetEvent&) = delete;

    // Signals the event and wakes every waiter. Setting it again changes nothing.
    void set() noexcept {
        {
            // The flag changes under the mutex so that a waiter between its test and
            // its sleep cannot miss the wake-up.
            std::lock_guard lock(m_mutex);
            m_signalled.store(true, std::memory_order_release);
        }
        m_changed.notify_all();
    }

    // The wait with a zero time-out: true once the event has been set.
    bool isSet() const noexcept { return m_signalled.load(std::memory_order_acquire); }

    // Waits until the event is set or `timeout` has passed; true if it is set.
    bool waitFor(std::chrono::milliseconds timeout) const {
        if (isSet()) {
            return true;
        }
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [this] { return isSet(); });
    }

    // Waits without a time-out.
    void wait() const {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return isSet(); });
    }

private:
    std::atomic<bool> m_signalled{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
};

}  // namespace quorvel
