// The engine's own objects behind the public handles, and the pools they live in.
//
// Handle rule: the memory of a system, channel or DSP is never returned to the
// operating system. A released object stays in its pool, marked dead, so a call
// through a stale handle finds it and returns FMOD_ERR_INVALID_HANDLE instead of
// touching freed memory. A pool hands out its longest-dead object first; once an
// object has been handed out again, an old handle to it reaches the new object.
//
// Threads: everything here on the engine's calling thread (one at a time), except
// the MixerSource inside a DSP, which belongs to the mixing thread once published.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/AudioEngine.h"
#include "engine/dsp/Mixer.h"
#include "engine/output/Output.h"

namespace quorvel::engine {

class SystemImpl;
class DspImpl;

// A channel: one of the system's maxChannels voices, made at init and ended at
// close. Holds the values its caller set; the next update publishes them.
class ChannelImpl final : public FMOD::Channel {
public:
    // Puts the channel in its state right after a play: volume 1, pan 0.
    void resetForPlay() noexcept;
    bool isLive() const noexcept;

    bool m_alive = false;
    SystemImpl* m_system = nullptr;
    int m_index = 0;
    // Pending values, published by the next System::update.
    DspImpl* m_dsp = nullptr;
    bool m_playing = false;
    bool m_paused = false;
    float m_volume = 1.0f;
    float m_pan = 0.0f;
    float m_outLeft = 1.0f;   // output levels after pan (setOutputLevels)
    float m_outRight = 1.0f;
};

// An oscillator DSP: its pending type (a type code) and rate (Hz, 0 to 22000),
// the channel it is bound to, and the kernel the mixer renders.
class DspImpl final : public FMOD::DSP {
public:
    static constexpr float kDefaultRate = 220.0f;

    bool isLive() const noexcept;

    bool m_alive = false;
    SystemImpl* m_system = nullptr;
    ChannelImpl* m_channel = nullptr;  // the channel it is bound to, if any
    // Pending values, published by the next System::update.
    int m_type = 0;
    float m_rate = kDefaultRate;
    std::unique_ptr<MixerSource> m_source;  // made fresh at each create
    std::uint64_t m_retiredAt = 0;          // serial after which the mixer no longer sees it
};

// The engine: its configuration before init, its channels, DSPs, output and
// mixer after. Every member on the one engine-calling thread of the moment.
class SystemImpl final : public FMOD::System {
public:
    // Public calls, already past the null and liveness checks and the test hooks.
    FMOD_RESULT doInit(int maxChannels, FMOD_INITFLAGS flags, void* extraDriverData);
    FMOD_RESULT doClose();
    FMOD_RESULT doRelease();
    FMOD_RESULT doUpdate() noexcept;
    FMOD_RESULT doCreateDSP(FMOD_DSP_TYPE type, FMOD::DSP** dsp);
    FMOD_RESULT doPlayDSP(int channelId, DspImpl* dsp, bool paused, FMOD::Channel** channel);
    FMOD_RESULT doReleaseDSP(DspImpl* dsp);

    // Marks the pending values changed; the next update publishes them.
    void touch() noexcept { m_dirty = true; }
    // Publishes the pending values at once, as update does, but mixes nothing.
    void publishNow() noexcept {
        if (m_initialized) {
            publish();
        }
    }
    bool initialized() const noexcept { return m_initialized; }
    double mixRate() const noexcept { return m_mixRate; }
    std::uint64_t mixedFrames() const noexcept;
    // Any thread: the output has lost its stream (see Output::lost).
    bool outputLost() const noexcept { return m_initialized && m_output && m_output->lost(); }

    int rampFrames() const noexcept { return m_initialized ? m_mixer.rampFrames() : 0; }
    bool isLive() const noexcept { return m_alive; }
    void resetForCreate() noexcept;

    bool m_alive = false;
    FMOD_OUTPUTTYPE m_outputType = FMOD_OUTPUTTYPE_AUTODETECT;
    int m_softwareRate = 48000;
    int m_blockFrames = 0;  // 0: the output's default
    int m_blockCount = 2;
    SampleEncoding m_fileEncoding = SampleEncoding::Float32;
    std::uint64_t m_fileFrames = 0;  // 0: no limit
    std::vector<std::uint64_t> m_fileCues;  // frames of the WAV file's cue points
    bool m_seeded = false;           // setRandomSeed was called
    std::uint64_t m_seed = 0;

private:
    // Hands the pending values to the mixer; returns the set's serial. The set shows
    // `silenced` (or every channel, with silenceAll) paused, whatever its own value.
    std::uint64_t publish(const ChannelImpl* silenced = nullptr, bool silenceAll = false) noexcept;
    void unbind(ChannelImpl* channel) noexcept;
    void recycleRetired(bool all);
    // Ramps the sounding channels (all, or `only`) down on a real-time output and
    // waits, at most 100 ms, until the silence has reached the output.
    void fadeOut(ChannelImpl* only) noexcept;
    void rollbackInit();

    bool m_initialized = false;
    bool m_dirty = false;
    double m_mixRate = 48000.0;
    std::vector<ChannelImpl*> m_channels;
    std::size_t m_usedChannels = 0;  // channels [0, this) may differ from their defaults
    std::vector<DspImpl*> m_dsps;     // live DSPs of this system
    std::vector<DspImpl*> m_retired;  // released, possibly still seen by the mixer
    std::unique_ptr<Output> m_output;
    Mixer m_mixer;
};

inline bool ChannelImpl::isLive() const noexcept { return m_alive && m_system && m_system->m_alive; }
inline bool DspImpl::isLive() const noexcept { return m_alive && m_system && m_system->m_alive; }

// A never-shrinking store of one kind of object (see the handle rule above).
template <typename T>
class Pool {
public:
    // Throws std::bad_alloc when memory runs out.
    T* acquire() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_free.empty()) {
            T* object = m_free.front();
            m_free.pop_front();
            return object;
        }
        m_all.push_back(std::make_unique<T>());
        return m_all.back().get();
    }

    void recycle(T* object) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_free.push_back(object);
    }

private:
    std::mutex m_mutex;
    std::deque<T*> m_free;
    std::vector<std::unique_ptr<T>> m_all;
};

// The process-wide pools; they live until the process ends.
Pool<SystemImpl>& systemPool();
Pool<ChannelImpl>& channelPool();
Pool<DspImpl>& dspPool();

inline SystemImpl* impl(FMOD::System* system) noexcept { return static_cast<SystemImpl*>(system); }
inline ChannelImpl* impl(FMOD::Channel* channel) noexcept { return static_cast<ChannelImpl*>(channel); }
inline DspImpl* impl(FMOD::DSP* dsp) noexcept { return static_cast<DspImpl*>(dsp); }

}  // namespace quorvel::engine
