// ThreadHandle: one thread and a waitable signal of its end. The signal is set when
// the thread's entry function has returned, so a wait with a zero time-out answers
// "has the thread ended?" without blocking.
//
// Threads: start, the waits and close are called by the owning thread only; the
// started thread sets the end signal as its last act.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "ManualResetEvent.h"

namespace quorvel {

class ThreadHandle {
public:
    // The entry function: receives the argument given to start; its result is the
    // thread's exit code.
    using Entry = unsigned (*)(void* argument);

    ThreadHandle() = default;
    ThreadHandle(const ThreadHandle&) = delete;
    ThreadHandle& operator=(const ThreadHandle&) = delete;
    ~ThreadHandle() { close(); }

    // Starts the thread at once. Throws std::system_error when the system cannot
    // start one; the handle then stays empty. Called at most once.
    void start(Entry entry, void* argument) {
        m_thread = std::thread([this, entry, argument] {
            m_exitCode = entry(argument);
            m_ended.set();
        });
    }

    bool started() const noexcept { return m_thread.joinable(); }

    // True once the thread has ended; never blocks. An empty handle has no thread to
    // end, and the wait reports it as not signalled.
    bool ended() const noexcept { return started() && m_ended.isSet(); }

    // Waits up to `timeout` for the thread to end; true if it has.
    bool waitFor(std::chrono::milliseconds timeout) const {
        return started() && m_ended.waitFor(timeout);
    }

    // A 32-bit number for the started thread, for debugging only (0xFFFFFFFF when empty).
    std::uint32_t id() const noexcept {
        if (!started()) {
            return 0xFFFFFFFFu;
        }
        return static_cast<std::uint32_t>(std::hash<std::thread::id>{}(m_thread.get_id()));
    }

    // The entry function's result; meaningful once ended() is true.
    unsigned exitCode() const noexcept { return m_exitCode; }

    // Waits without a time-out for the thread to end and releases it. Nothing of the
    // thread is left running after close returns.
    void close() noexcept {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    std::thread m_thread;
    ManualResetEvent m_ended;
    unsigned m_exitCode = 0;  // written by the thread before it sets m_ended
};

}  // namespace quorvel
