// The default sound device: a stream of the build's sound library (the sound server's
// own client library on Linux, PortAudio elsewhere), watched from a thread of its own
// and reopened in the background when it dies.
//
// Recovery: the stream counts as dead when its library says so (the server went away,
// the sink was removed, an error ended it) or when it has asked for no block for
// kStallLimit (the first stream, for its first block: kFirstStartLimit). The watcher then
// closes it and opens the default device again every kRetryPeriod until one plays. The
// mixer is not touched meanwhile: the new stream goes on from the engine's state as it
// is by then (the worker keeps publishing), and its first frames ramp up from silence
// over the mixer's ramp time, so nothing clicks.
// While no sound flows, lost() says so.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

#include "engine/output/DeviceStream.h"
#include "engine/EngineHooks.h"
#include "engine/output/Output.h"

namespace quorvel::engine {

int defaultBlockFrames(double rate) noexcept {
    const long blocks = std::lround(rate * 0.005333 / 64.0);
    return static_cast<int>(64 * (blocks < 1 ? 1 : blocks));
}

bool raiseToRealTime() noexcept {
#if defined(__linux__)
    // FIFO, just under the priority a sound server gives its own threads (5), so that
    // the server is never kept waiting for our block either; children do not inherit
    // it. Refused without the right to it (no RLIMIT_RTPRIO), and then the thread stays
    // in the normal class: the sound still plays, with less margin under load.
    sched_param param{};
    param.sched_priority = 4;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
#else
    return false;
#endif
}

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kPollPeriod = 20ms;       // how often the watcher looks at the stream
constexpr auto kStallLimit = 500ms;      // no block asked for this long: the stream has died
constexpr auto kRetryPeriod = 250ms;     // between two attempts to reopen
constexpr auto kFirstBlockLimit = 1000ms;  // a reopened stream must ask for a block within this
// The stream that start() starts must ask for its first block within this. Far longer
// than kStallLimit: on the sound server's null sink, once the stream's prebuffer had been
// taken, the next request came 1.8 to 2.0 s after the start, alike in a plain and in a
// ThreadSanitizer build (the sink, idle until then, seems to finish a long sleep first),
// and the output was reported lost at once. A second on top for a slow machine.
constexpr auto kFirstStartLimit = 3000ms;

std::int64_t nowTicks() noexcept { return Clock::now().time_since_epoch().count(); }

constexpr std::int64_t ticks(Clock::duration duration) noexcept { return duration.count(); }

enum class State : int { Closed, Playing, Lost };

class DeviceOutput final : public Output, private DeviceFeed {
public:
    explicit DeviceOutput(FMOD::testing::DeviceLibrary library) : m_library(library) {}
    ~DeviceOutput() override { stop(); }

    FMOD_RESULT open(const OutputConfig& config) override {
        m_request.rate = 0.0;
        m_request.blockFrames = config.blockFrames;
        m_request.blockCount = config.blockCount > 0 ? config.blockCount : 2;
        m_stream = makeStream();
        if (!m_stream) {
            return FMOD_ERR_PLUGIN_MISSING;
        }
        if (const FMOD_RESULT opened = m_stream->open(m_request, *this)) {
            m_stream.reset();
            return opened;
        }
        // A reopen asks for the same rate and block: the mixer was prepared for them.
        m_request.rate = m_stream->rate();
        m_request.blockFrames = m_stream->blockFrames();
        return FMOD_OK;
    }

    double rate() const noexcept override { return m_request.rate; }
    int blockFrames() const noexcept override { return m_request.blockFrames; }

    FMOD_RESULT start(Mixer& mixer) override {
        if (!m_stream) {
            return FMOD_ERR_OUTPUT_INIT;
        }
        m_mixer = &mixer;
        m_lostSignal.store(false, std::memory_order_relaxed);
        m_lastFill.store(nowTicks(), std::memory_order_relaxed);
        m_fillsAtStart = m_fills.load(std::memory_order_acquire);
        if (const FMOD_RESULT started = m_stream->start()) {
            m_stream->close();
            m_mixer = nullptr;
            return started;
        }
        m_stopping = false;
        try {
            m_watcher = std::thread([this] { watch(); });
        } catch (const std::system_error&) {
            m_stream->close();
            m_mixer = nullptr;
            return FMOD_ERR_OUTPUT_INIT;
        }
        m_state.store(State::Playing, std::memory_order_release);
        return FMOD_OK;
    }

    FMOD_RESULT stop() override {
        if (m_watcher.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_stopping = true;
            }
            m_wake.notify_all();
            m_watcher.join();
        }
        if (m_stream) {
            m_stream->close();
            m_stream.reset();
        }
        m_mixer = nullptr;
        m_state.store(State::Closed, std::memory_order_release);
        return FMOD_OK;
    }

    bool lost() const noexcept override { return m_state.load(std::memory_order_acquire) == State::Lost; }

private:
    std::unique_ptr<DeviceStream> makeStream() const {
        using FMOD::testing::DeviceLibrary;
#if QUORVEL_HAVE_PULSE
        if (m_library == DeviceLibrary::Pulse ||
            (m_library == DeviceLibrary::BuildDefault && QUORVEL_DEVICE_PULSE)) {
            return makePulseStream();
        }
#else
        if (m_library == DeviceLibrary::Pulse) {
            return nullptr;
        }
#endif
        return makePortAudioStream();
    }

    // On the stream's thread.
    void fill(float* out, int frames) noexcept override {
        m_lastFill.store(nowTicks(), std::memory_order_relaxed);
        int left = m_fadeIn.load(std::memory_order_relaxed);
        if (left > 0 && left == m_mixer->rampFrames()) {
            m_mixer->skipGlide();  // the first block after a gap
        }
        m_mixer->mix(out, frames);
        if (left > 0) {
            const int total = m_mixer->rampFrames();
            for (int i = 0; i < frames && left > 0; ++i, --left) {
                const float gain = static_cast<float>(total - left) / static_cast<float>(total);
                out[2 * i] *= gain;
                out[2 * i + 1] *= gain;
            }
            m_fadeIn.store(left, std::memory_order_relaxed);
        }
        m_fills.fetch_add(1, std::memory_order_release);
    }

    // On the stream's thread, or the library's.
    void streamLost() noexcept override { m_lostSignal.store(true, std::memory_order_relaxed); }

    // Waits up to `limit` for the stop, or for `done`; true when `done` holds.
    template <class Done>
    bool waitFor(std::chrono::milliseconds limit, Done done) {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto deadline = Clock::now() + limit;
        while (!m_stopping && !done()) {
            if (Clock::now() >= deadline) {
                return false;
            }
            m_wake.wait_for(lock, std::min<Clock::duration>(kPollPeriod, deadline - Clock::now()));
        }
        return !m_stopping && done();
    }

    bool stopping() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stopping;
    }

    // The watcher's thread: from start to stop. While it runs it alone touches m_stream.
    void watch() {
        while (!stopping()) {
            const bool died = waitFor(kPollPeriod, [this] {
                // Until the first stream's first block, the first start's limit.
                const bool first = m_fills.load(std::memory_order_acquire) == m_fillsAtStart;
                return m_lostSignal.load(std::memory_order_relaxed) ||
                       nowTicks() - m_lastFill.load(std::memory_order_relaxed) >
                           ticks(first ? kFirstStartLimit : kStallLimit);
            });
            if (died) {
                m_state.store(State::Lost, std::memory_order_release);
                reopen();
            }
        }
    }

    void reopen() {
        m_stream->close();
        while (!stopping()) {
            m_lostSignal.store(false, std::memory_order_relaxed);
            m_fadeIn.store(m_mixer->rampFrames(), std::memory_order_relaxed);
            const std::uint64_t before = m_fills.load(std::memory_order_acquire);
            std::unique_ptr<DeviceStream> stream = makeStream();
            if (stream->open(m_request, *this) == FMOD_OK && stream->start() == FMOD_OK) {
                m_lastFill.store(nowTicks(), std::memory_order_relaxed);
                const bool flowing = waitFor(kFirstBlockLimit, [&] {
                    return m_fills.load(std::memory_order_acquire) != before ||
                           m_lostSignal.load(std::memory_order_relaxed);
                });
                if (flowing && !m_lostSignal.load(std::memory_order_relaxed)) {
                    m_stream = std::move(stream);
                    m_lastFill.store(nowTicks(), std::memory_order_relaxed);
                    m_state.store(State::Playing, std::memory_order_release);
                    return;
                }
            }
            stream->close();
            waitFor(kRetryPeriod, [] { return false; });
        }
    }

    const FMOD::testing::DeviceLibrary m_library;
    DeviceRequest m_request;
    std::unique_ptr<DeviceStream> m_stream;
    Mixer* m_mixer = nullptr;  // set before the stream starts, cleared after it closed

    std::thread m_watcher;
    std::mutex m_mutex;  // for the watcher's sleeps and m_stopping only
    std::condition_variable m_wake;
    bool m_stopping = false;

    std::atomic<State> m_state{State::Closed};
    std::atomic<bool> m_lostSignal{false};
    std::atomic<std::int64_t> m_lastFill{0};  // steady clock ticks of the last block asked for
    std::atomic<std::uint64_t> m_fills{0};
    std::uint64_t m_fillsAtStart = 0;  // m_fills when the first stream started (set before the watcher runs)
    std::atomic<int> m_fadeIn{0};  // frames of the ramp up still to apply
};

}  // namespace

std::unique_ptr<Output> makeDeviceOutput() { return std::make_unique<DeviceOutput>(hooks::deviceLibrary()); }

}  // namespace quorvel::engine
