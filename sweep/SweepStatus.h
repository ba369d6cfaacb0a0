// SweepStatus: the five values a sweep worker publishes for the dialog's display.
//
// Threads: written only by the worker thread, read at any time by the UI thread.
// Each field is a lock-free 32-bit atomic with relaxed ordering, so every value
// arrives whole; nothing keeps the five consistent with one another, and a copy may
// mix fields from different passes of the worker's loop. The display accepts that.
#pragma once

#include <atomic>
#include <cstdint>

namespace quorvel {

struct SweepStatus {
    std::atomic<std::int32_t> waveform{0};  // copy of the settings' waveform index
    std::atomic<float> volumePercent{0.0f};  // channel volume × 100
    std::atomic<float> channelFrequency{0.0f};  // the channel's playback frequency, Hz
    std::atomic<float> channelPan{0.0f};  // the channel's pan, -1 .. 1
    std::atomic<float> rate{0.0f};  // oscillator rate last applied, Hz

    SweepStatus() noexcept = default;

    // Copies field by field, each with a relaxed load and store: the dialog's timer
    // takes its snapshot this way (`m_shown = worker->m_status`).
    SweepStatus(const SweepStatus& other) noexcept { copyFrom(other); }
    SweepStatus& operator=(const SweepStatus& other) noexcept {
        if (this != &other) {
            copyFrom(other);
        }
        return *this;
    }

private:
    void copyFrom(const SweepStatus& other) noexcept {
        constexpr auto relaxed = std::memory_order_relaxed;
        waveform.store(other.waveform.load(relaxed), relaxed);
        volumePercent.store(other.volumePercent.load(relaxed), relaxed);
        channelFrequency.store(other.channelFrequency.load(relaxed), relaxed);
        channelPan.store(other.channelPan.load(relaxed), relaxed);
        rate.store(other.rate.load(relaxed), relaxed);
    }
};

static_assert(std::atomic<std::int32_t>::is_always_lock_free);
static_assert(std::atomic<float>::is_always_lock_free);
static_assert(sizeof(std::atomic<std::int32_t>) == 4 && sizeof(std::atomic<float>) == 4);
static_assert(sizeof(SweepStatus) == 5 * 4);

}  // namespace quorvel
