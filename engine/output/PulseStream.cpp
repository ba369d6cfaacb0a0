// The default sound device through the sound server's own client library (PulseAudio's,
// which PipeWire's server also speaks): an asynchronous playback stream at the default
// sink's rate, float32 stereo, served from the library's threaded main loop.
//
// Why not PortAudio here: through ALSA's server plugin, PortAudio opens at the ALSA
// device's rate and its timing drifts against the server's clock, so the heard tone
// falls further and further behind; here the server asks for exactly the frames it
// plays and the latency stays where it was set.

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/output/DeviceStream.h"
#include "engine/output/PulseBuffer.h"

namespace quorvel::engine {

namespace {

using Clock = std::chrono::steady_clock;

// Each step of opening (connecting, asking for the sink, creating the stream) is given
// this long before the open fails; a server that does not answer cannot hang the caller.
constexpr auto kStepTimeout = std::chrono::milliseconds(1500);

class PulseStream final : public DeviceStream {
public:
    ~PulseStream() override { close(); }

    FMOD_RESULT open(const DeviceRequest& request, DeviceFeed& feed) override {
        m_feed = &feed;
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop) {
            return FMOD_ERR_OUTPUT_INIT;
        }
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Quorvel");
        if (!m_context) {
            close();
            return FMOD_ERR_OUTPUT_INIT;
        }
        pa_context_set_state_callback(m_context, &PulseStream::contextState, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            pa_threaded_mainloop_start(m_loop) < 0) {
            close();
            return FMOD_ERR_OUTPUT_INIT;
        }
        pa_threaded_mainloop_lock(m_loop);
        const FMOD_RESULT result = openLocked(request);
        pa_threaded_mainloop_unlock(m_loop);
        if (result != FMOD_OK) {
            close();
        }
        return result;
    }

    double rate() const noexcept override { return m_rate; }
    int blockFrames() const noexcept override { return m_blockFrames; }

    FMOD_RESULT start() override {
        if (!m_stream) {
            return FMOD_ERR_OUTPUT_INIT;
        }
        pa_threaded_mainloop_lock(m_loop);
        m_started = true;
        const bool good = PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream));
        pa_threaded_mainloop_unlock(m_loop);
        return good ? FMOD_OK : FMOD_ERR_OUTPUT_INIT;
    }

    void close() noexcept override {
        if (!m_loop) {
            return;
        }
        pa_threaded_mainloop_lock(m_loop);
        m_started = false;
        if (m_stream) {
            // No callback of this stream runs once the loop's lock is ours, and none
            // is made after the callbacks are cleared.
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_set_write_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        pa_threaded_mainloop_unlock(m_loop);
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        m_feed = nullptr;
    }

private:
    // With the loop's lock held: waits for the context, reads the default sink's rate,
    // creates and connects the stream.
    FMOD_RESULT openLocked(const DeviceRequest& request) {
        if (!waitLocked([this] { return pa_context_get_state(m_context) != PA_CONTEXT_CONNECTING &&
                                        pa_context_get_state(m_context) != PA_CONTEXT_AUTHORIZING &&
                                        pa_context_get_state(m_context) != PA_CONTEXT_SETTING_NAME &&
                                        pa_context_get_state(m_context) != PA_CONTEXT_UNCONNECTED; }) ||
            pa_context_get_state(m_context) != PA_CONTEXT_READY) {
            return FMOD_ERR_OUTPUT_INIT;
        }
        // The default sink's own rate, so that the server does not resample; a server
        // without a sink has no device to open.
        m_sinkRate = 0;
        pa_operation* query = pa_context_get_sink_info_by_name(m_context, "@DEFAULT_SINK@", &PulseStream::sinkInfo, this);
        if (!query) {
            return FMOD_ERR_OUTPUT_INIT;
        }
        const bool answered = waitLocked([query] { return pa_operation_get_state(query) != PA_OPERATION_RUNNING; });
        if (!answered) {
            pa_operation_cancel(query);
        }
        pa_operation_unref(query);
        if (!answered || m_sinkRate == 0) {
            return FMOD_ERR_OUTPUT_INIT;
        }
        const double wanted = request.rate > 0.0 ? request.rate : static_cast<double>(m_sinkRate);
        pa_sample_spec sampleFormat{};
        sampleFormat.format = PA_SAMPLE_FLOAT32NE;
        sampleFormat.rate = static_cast<std::uint32_t>(std::clamp(wanted, 8000.0, 192000.0) + 0.5);
        sampleFormat.channels = 2;
        m_rate = sampleFormat.rate;
        // The block and the whole latency (engine/PulseBuffer.cpp says why these).
        const PulseBufferPlan plan = planPulseBuffer(sampleFormat.rate, request.blockFrames, request.blockCount);
        m_blockFrames = plan.blockFrames;
        try {
            m_block.assign(static_cast<std::size_t>(m_blockFrames) * 2, 0.0f);
        } catch (const std::bad_alloc&) {
            return FMOD_ERR_MEMORY;
        }

        // The whole latency, server's side included (PA_STREAM_ADJUST_LATENCY), in whole
        // blocks; minreq a block, or a frame less (engine/PulseBuffer.cpp).
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(static_cast<std::size_t>(plan.tlengthFrames) * 2 * sizeof(float));
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = static_cast<std::uint32_t>(static_cast<std::size_t>(plan.minreqFrames) * 2 * sizeof(float));
        attr.fragsize = static_cast<std::uint32_t>(-1);

        pa_channel_map map;
        pa_channel_map_init_stereo(&map);
        m_stream = pa_stream_new(m_context, "Quorvel", &sampleFormat, &map);
        if (!m_stream) {
            return FMOD_ERR_OUTPUT_INIT;
        }
        pa_stream_set_state_callback(m_stream, &PulseStream::streamState, this);
        pa_stream_set_write_callback(m_stream, &PulseStream::write, this);
        if (pa_stream_connect_playback(m_stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0) {
            return FMOD_ERR_OUTPUT_INIT;
        }
        if (!waitLocked([this] { return pa_stream_get_state(m_stream) != PA_STREAM_CREATING; }) ||
            pa_stream_get_state(m_stream) != PA_STREAM_READY) {
            return FMOD_ERR_OUTPUT_INIT;
        }
        return FMOD_OK;
    }

    // With the loop's lock held: lets the loop run until `done` holds or a step's time
    // is up. Polled, so that no answer the server fails to send can keep it waiting.
    template <class Done>
    bool waitLocked(Done done) {
        const auto deadline = Clock::now() + kStepTimeout;
        while (!done()) {
            if (Clock::now() >= deadline) {
                return false;
            }
            pa_threaded_mainloop_unlock(m_loop);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            pa_threaded_mainloop_lock(m_loop);
        }
        return true;
    }

    static void sinkInfo(pa_context*, const pa_sink_info* info, int eol, void* user) noexcept {
        auto* self = static_cast<PulseStream*>(user);
        if (eol == 0 && info) {
            self->m_sinkRate = info->sample_spec.rate;
        }
    }

    static void contextState(pa_context* context, void* user) noexcept {
        auto* self = static_cast<PulseStream*>(user);
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
            self->lost();
        }
    }

    static void streamState(pa_stream* stream, void* user) noexcept {
        auto* self = static_cast<PulseStream*>(user);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
            self->lost();
        }
    }

    void lost() noexcept {
        if (m_feed) {
            m_feed->streamLost();
        }
    }

    // The server asks for `bytes`: whole blocks are written, as many as cover it. On
    // the loop's thread, with its lock held.
    static void write(pa_stream* stream, std::size_t bytes, void* user) noexcept {
        auto* self = static_cast<PulseStream*>(user);
        if (!self->m_raised) {
            self->m_raised = true;
            raiseToRealTime();
        }
        const int frames = self->m_blockFrames;
        const std::size_t blockBytes = static_cast<std::size_t>(frames) * 2 * sizeof(float);
        for (std::size_t done = 0; done < bytes; done += blockBytes) {
            void* data = nullptr;
            std::size_t size = blockBytes;
            float* out = self->m_block.data();
            const bool direct = pa_stream_begin_write(stream, &data, &size) == 0 && data && size >= blockBytes;
            if (direct) {
                out = static_cast<float*>(data);
            } else if (data) {
                pa_stream_cancel_write(stream);
            }
            if (self->m_started) {
                self->m_feed->fill(out, frames);
            } else {
                std::memset(out, 0, blockBytes);
            }
            if (pa_stream_write(stream, out, blockBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
                return;  // the stream is failing; its state callback tells of it
            }
        }
    }

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    DeviceFeed* m_feed = nullptr;
    bool m_started = false;  // under the loop's lock
    bool m_raised = false;   // the loop's thread only
    std::uint32_t m_sinkRate = 0;
    double m_rate = 48000.0;
    int m_blockFrames = 256;
    std::vector<float> m_block;  // for a write the server cannot hand a buffer for
};

}  // namespace

std::unique_ptr<DeviceStream> makePulseStream() { return std::make_unique<PulseStream>(); }

}  // namespace quorvel::engine
