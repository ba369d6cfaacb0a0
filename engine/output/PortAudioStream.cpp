// The default sound device through PortAudio: float32 stereo at the device's default
// rate (or the rate asked for), one block per callback. The output used on Windows,
// and on Linux when the build chooses it.

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "engine/output/DeviceStream.h"
#include "engine/output/HostApiChoice.h"

#if QUORVEL_HAVE_ALSA
#include <alsa/asoundlib.h>
#include <pa_linux_alsa.h>
#endif
#if QUORVEL_HAVE_JACK
#include <jack/jack.h>
#endif

namespace quorvel::engine {

namespace {

#if QUORVEL_HAVE_ALSA
// ALSA prints every device it fails to open while PortAudio probes; the outcome
// reaches the caller as a result code, so the chatter goes nowhere.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif
#if QUORVEL_HAVE_JACK
void quietJack(const char*) {}
#endif

void quietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
#if QUORVEL_HAVE_ALSA
        snd_lib_error_set_handler(quietAlsa);
#endif
#if QUORVEL_HAVE_JACK
        jack_set_error_function(quietJack);
        jack_set_info_function(quietJack);
#endif
    });
}

// The sound libraries' own allocations while PortAudio probes, opens and closes:
// ALSA's plugins keep some of them and are unloaded at Pa_Terminate, after which a
// leak checker can no longer tell whose they were. A sanitizer build leaves them out
// of its count; elsewhere the hooks do not exist and this does nothing.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

class SoundLibraryAllocations {
public:
    SoundLibraryAllocations() {
        if (__lsan_disable) __lsan_disable();
    }
    ~SoundLibraryAllocations() {
        if (__lsan_enable) __lsan_enable();
    }
    SoundLibraryAllocations(const SoundLibraryAllocations&) = delete;
    SoundLibraryAllocations& operator=(const SoundLibraryAllocations&) = delete;
};

// Pa_Initialize and Pa_Terminate are counted by PortAudio itself but are not
// thread-safe; streams on different threads take turns here.
std::mutex& portAudioMutex() {
    static std::mutex mutex;
    return mutex;
}

FMOD_RESULT codeFor(PaError error) {
    return error == paDeviceUnavailable ? FMOD_ERR_OUTPUT_ALLOCATED : FMOD_ERR_OUTPUT_INIT;
}

class PortAudioStream final : public DeviceStream {
public:
    ~PortAudioStream() override { close(); }

    FMOD_RESULT open(const DeviceRequest& request, DeviceFeed& feed) override {
        quietLibraries();
        std::lock_guard<std::mutex> lock(portAudioMutex());
        const SoundLibraryAllocations ignored;
        // Each open initialises PortAudio afresh, so that a reopen after a device or
        // server went away finds the default device as it is now.
        if (Pa_Initialize() != paNoError) {
            return FMOD_ERR_OUTPUT_INIT;
        }
        m_initialized = true;
        // The host API that calls back once per period, by type (HostApiChoice.h).
        const PaDeviceIndex device = defaultOutputDevice();
        const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
        if (!info || info->maxOutputChannels < 2 || !(info->defaultSampleRate > 0.0)) {
            terminateLocked();
            return FMOD_ERR_OUTPUT_INIT;
        }
        const double rate = request.rate > 0.0 ? request.rate : info->defaultSampleRate;
        m_blockFrames = request.blockFrames > 0 ? request.blockFrames : defaultBlockFrames(rate);
        const int blocks = std::max(1, request.blockCount);

        PaStreamParameters params{};
        params.device = device;
        params.channelCount = 2;
        params.sampleFormat = paFloat32;
        // Never less than the device's own low latency: below it the host cannot keep
        // the buffer filled and the sound drops out.
        params.suggestedLatency = outputLatency(blocks, m_blockFrames, rate, info->defaultLowOutputLatency);
        params.hostApiSpecificStreamInfo = nullptr;
        m_feed = &feed;
        const PaError opened = Pa_OpenStream(&m_stream, nullptr, &params, rate,
                                             static_cast<unsigned long>(m_blockFrames), paClipOff,
                                             &PortAudioStream::callback, this);
        if (opened != paNoError) {
            m_stream = nullptr;
            m_feed = nullptr;
            terminateLocked();
            return codeFor(opened);
        }
        // A stream that ends by itself (an error in the host's thread) has died.
        Pa_SetStreamFinishedCallback(m_stream, &PortAudioStream::finished);
#if QUORVEL_HAVE_ALSA
        if (const PaHostApiInfo* host = Pa_GetHostApiInfo(info->hostApi); host && host->type == paALSA) {
            PaAlsa_EnableRealtimeScheduling(m_stream, 1);
        }
#endif
        const PaStreamInfo* stream = Pa_GetStreamInfo(m_stream);
        m_rate = stream && stream->sampleRate > 0.0 ? stream->sampleRate : rate;
        return FMOD_OK;
    }

    double rate() const noexcept override { return m_rate; }
    int blockFrames() const noexcept override { return m_blockFrames; }

    FMOD_RESULT start() override {
        if (!m_stream) {
            return FMOD_ERR_OUTPUT_INIT;
        }
        m_started = true;
        const PaError started = Pa_StartStream(m_stream);
        return started == paNoError ? FMOD_OK : codeFor(started);
    }

    void close() noexcept override {
        std::lock_guard<std::mutex> lock(portAudioMutex());
        const SoundLibraryAllocations ignored;
        if (m_stream) {
            // Results deliberately ignored: the stream is going away either way. A dead
            // stream's host thread may be stuck on its device, so it is aborted rather
            // than drained; Pa_CloseStream then finds it stopped.
            m_closing = true;
            Pa_AbortStream(m_stream);
            Pa_CloseStream(m_stream);
            m_stream = nullptr;
        }
        m_feed = nullptr;
        m_closing = false;
        terminateLocked();
    }

private:
    static int callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* user) noexcept {
        auto* self = static_cast<PortAudioStream*>(user);
        self->m_feed->fill(static_cast<float*>(output), static_cast<int>(frames));
        return paContinue;
    }

    static void finished(void* user) noexcept {
        auto* self = static_cast<PortAudioStream*>(user);
        // Our own stop ends the stream too; only an end nobody asked for is a loss.
        if (self->m_started && !self->m_closing && self->m_feed) {
            self->m_feed->streamLost();
        }
    }

    void terminateLocked() noexcept {
        if (m_initialized) {
            Pa_Terminate();
            m_initialized = false;
        }
    }

    bool m_initialized = false;
    bool m_started = false;
    std::atomic<bool> m_closing{false};  // read by the finished callback while close runs
    PaStream* m_stream = nullptr;
    DeviceFeed* m_feed = nullptr;
    double m_rate = 48000.0;
    int m_blockFrames = 256;
};

}  // namespace

std::unique_ptr<DeviceStream> makePortAudioStream() { return std::make_unique<PortAudioStream>(); }

}  // namespace quorvel::engine
