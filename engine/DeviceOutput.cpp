// The default sound device through PortAudio: float32 stereo at the device's
// default rate, one block per callback, one or two blocks of latency but never less
// than the device's default low latency.

#include <portaudio.h>

#include <cmath>
#include <mutex>

#include "engine/HostApiChoice.h"
#include "engine/Output.h"

#if QUORVEL_HAVE_ALSA
#include <alsa/asoundlib.h>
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
// thread-safe; systems on different threads take turns here.
std::mutex& portAudioMutex() {
    static std::mutex mutex;
    return mutex;
}

FMOD_RESULT codeFor(PaError error) {
    return error == paDeviceUnavailable ? FMOD_ERR_OUTPUT_ALLOCATED : FMOD_ERR_OUTPUT_INIT;
}

// Frames per block for a rate: about 5.3 ms, a multiple of 64 (256 at 44.1 and 48 kHz).
int defaultBlockFrames(double rate) {
    const long blocks = std::lround(rate * 0.005333 / 64.0);
    return static_cast<int>(64 * (blocks < 1 ? 1 : blocks));
}

class DeviceOutput final : public Output {
public:
    ~DeviceOutput() override { stop(); }

    FMOD_RESULT open(const OutputConfig& config) override {
        quietLibraries();
        std::lock_guard<std::mutex> lock(portAudioMutex());
        const SoundLibraryAllocations ignored;
        if (Pa_Initialize() != paNoError) {
            return FMOD_ERR_OUTPUT_INIT;
        }
        m_initialized = true;
        const PaDeviceIndex device = defaultOutputDevice();
        const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
        if (!info || info->maxOutputChannels < 2 || !(info->defaultSampleRate > 0.0)) {
            terminateLocked();
            return FMOD_ERR_OUTPUT_INIT;
        }
        const double rate = info->defaultSampleRate;
        m_blockFrames = config.blockFrames > 0 ? config.blockFrames : defaultBlockFrames(rate);
        const int blocks = config.blockCount > 0 ? config.blockCount : 2;

        PaStreamParameters params{};
        params.device = device;
        params.channelCount = 2;
        params.sampleFormat = paFloat32;
        params.suggestedLatency = outputLatency(blocks, m_blockFrames, rate, info->defaultLowOutputLatency);
        params.hostApiSpecificStreamInfo = nullptr;
        const PaError opened = Pa_OpenStream(&m_stream, nullptr, &params, rate,
                                             static_cast<unsigned long>(m_blockFrames), paClipOff,
                                             &DeviceOutput::callback, this);
        if (opened != paNoError) {
            m_stream = nullptr;
            terminateLocked();
            return codeFor(opened);
        }
        const PaStreamInfo* stream = Pa_GetStreamInfo(m_stream);
        m_rate = stream && stream->sampleRate > 0.0 ? stream->sampleRate : rate;
        return FMOD_OK;
    }

    double rate() const noexcept override { return m_rate; }
    int blockFrames() const noexcept override { return m_blockFrames; }

    FMOD_RESULT start(Mixer& mixer) override {
        m_mixer = &mixer;
        const PaError started = Pa_StartStream(m_stream);
        if (started != paNoError) {
            m_mixer = nullptr;
            return codeFor(started);
        }
        return FMOD_OK;
    }

    FMOD_RESULT stop() override {
        std::lock_guard<std::mutex> lock(portAudioMutex());
        const SoundLibraryAllocations ignored;
        if (m_stream) {
            // Results deliberately ignored: the stream is going away either way, and
            // Pa_CloseStream stops a running stream first.
            Pa_CloseStream(m_stream);
            m_stream = nullptr;
        }
        m_mixer = nullptr;
        terminateLocked();
        return FMOD_OK;
    }

private:
    static int callback(const void*, void* output, unsigned long frames,
                        const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags,
                        void* user) noexcept {
        auto* self = static_cast<DeviceOutput*>(user);
        auto* out = static_cast<float*>(output);
        if (self->m_mixer) {
            self->m_mixer->mix(out, static_cast<int>(frames));
        } else {
            for (unsigned long i = 0; i < 2 * frames; ++i) {
                out[i] = 0.0f;
            }
        }
        return paContinue;
    }

    void terminateLocked() {
        if (m_initialized) {
            Pa_Terminate();
            m_initialized = false;
        }
    }

    bool m_initialized = false;
    PaStream* m_stream = nullptr;
    Mixer* m_mixer = nullptr;  // set before the stream starts, cleared after it closed
    double m_rate = 48000.0;
    int m_blockFrames = 256;
};

}  // namespace

std::unique_ptr<Output> makeDeviceOutput() { return std::make_unique<DeviceOutput>(); }

}  // namespace quorvel::engine
