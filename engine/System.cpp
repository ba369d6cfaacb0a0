/*
 * Runs a sound system from creation to release: settings are stored, init opens an output and
 * starts it on the mixer, DSPs are bound to channels, and close undoes all that. The mixer does
 * not read the caller's objects directly; publish copies the channels into a pending set and
 * returns a serial number. That serial shows when the mixer has taken the set, which fadeOut waits
 * for and recycleRetired checks before it gives up a released DSP. Settings are refused while the
 * system is initialized, except for the random seed.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/AudioEngine.h"
#include "engine/EngineHooks.h"
#include "engine/EngineObjects.h"
#include "engine/OutputState.h"

using FMOD::testing::Call;

namespace quorvel::engine {

// The object comes from a pool and may have served an earlier system, so settings and lists must
// go back to their defaults here. A new member that carries state between uses needs a line here
// too.
void SystemImpl::resetForCreate() noexcept {
    m_alive = true;
    m_outputType = FMOD_OUTPUTTYPE_AUTODETECT;
    m_softwareRate = 48000;
    // SetDSPBufferSize accepts nothing below 16, so 0 can only mean that the caller chose no block
    // size.
    m_blockFrames = 0;
    m_blockCount = 2;
    m_fileEncoding = SampleEncoding::Float32;
    m_fileFrames = 0;
    m_fileCues.clear();
    m_seeded = false;
    m_seed = 0;
    m_initialized = false;
    m_dirty = false;
    m_mixRate = 48000.0;
    m_channels.clear();
    m_usedChannels = 0;
    m_dsps.clear();
    m_retired.clear();
    m_output.reset();
}

std::uint64_t SystemImpl::mixedFrames() const noexcept {
    return m_initialized ? m_mixer.mixedFrames() : 0;
}

// Brings the parts up in the order they depend on each other: open the output, learn its rate,
// prepare mixer, channels and oscillators for that rate, then start. Failures after the output has
// opened go through rollbackInit, which leaves the system uninitialized, so init can be tried
// again.
FMOD_RESULT SystemImpl::doInit(int maxChannels, FMOD_INITFLAGS, void* extraDriverData) {
    // Init flags other than FMOD_INIT_NORMAL have no meaning here and are ignored.
    if (m_initialized) {
        return FMOD_ERR_INITIALIZED;
    }
    if (maxChannels < 1 || maxChannels > 4093) {
        return FMOD_ERR_INVALID_PARAM;
    }
    switch (m_outputType) {
    case FMOD_OUTPUTTYPE_AUTODETECT: m_output = makeDeviceOutput(); break;
    case FMOD_OUTPUTTYPE_NOSOUND: m_output = makeNoSoundOutput(); break;
    case FMOD_OUTPUTTYPE_WAVWRITER: m_output = makeWavWriterOutput(); break;
    case FMOD_OUTPUTTYPE_WAVWRITER_NRT: m_output = makeWavWriterNrtOutput(); break;
    default: return FMOD_ERR_PLUGIN_MISSING;
    }
    OutputConfig config;
    config.softwareRate = m_softwareRate;
    config.blockFrames = m_blockFrames;
    config.blockCount = m_blockCount;
    config.path = static_cast<const char*>(extraDriverData);
    config.encoding = m_fileEncoding;
    config.maxFrames = m_fileFrames;
    // Passed by pointer, not copied here. The list stays put while the output runs because
    // SetFileCues refuses an initialized system.
    config.cues = &m_fileCues;
    // A nonzero result is a failure. No channel has been acquired yet, so dropping the output is
    // enough.
    if (const FMOD_RESULT opened = m_output->open(config)) {
        m_output.reset();
        return opened;
    }
    // The output decides the real rate, which may differ from m_softwareRate; everything prepared
    // below must use this one.
    m_mixRate = m_output->rate();
    try {
        m_mixer.prepare(m_mixRate, maxChannels, m_output->blockFrames());
        // Reserved up front so that push_back cannot throw and lose a channel already taken from
        // the pool.
        m_channels.reserve(static_cast<std::size_t>(maxChannels));
        for (int i = 0; i < maxChannels; ++i) {
            ChannelImpl* channel = channelPool().acquire();
            channel->m_alive = true;
            channel->m_system = this;
            // The index equals the position in m_channels; doPlayDSP looks channels up by it and
            // derives m_usedChannels from it.
            channel->m_index = i;
            channel->m_dsp = nullptr;
            channel->m_playing = false;
            channel->m_paused = false;
            channel->resetForPlay();
            m_channels.push_back(channel);
        }
        // DSPs made before init have no prepared oscillator yet, and those that outlived a close
        // may be prepared for another rate. The seed is set before prepare, in the same order as
        // in doCreateDSP.
        for (DspImpl* dsp : m_dsps) {
            if (m_seeded) {
                dsp->m_source->oscillator.setNoiseSeed(m_seed);
            }
            if (!dsp->m_source->oscillator.prepare(m_mixRate)) {
                throw std::bad_alloc();
            }
        }
    } catch (const std::bad_alloc&) {
        rollbackInit();
        return FMOD_ERR_MEMORY;
    }
    m_usedChannels = 0;
    m_dirty = false;
    // Start comes last because the output may call on the mixer from here on, so the channels and
    // oscillators must be ready.
    if (const FMOD_RESULT started = m_output->start(m_mixer)) {
        rollbackInit();
        return started;
    }
    m_initialized = true;
    return FMOD_OK;
}

// Undoes a partial init. The output stops before the channels are recycled and the mixer is
// cleared, so nothing is mixing from them meanwhile. The DSPs stay in m_dsps, ready for another
// attempt.
void SystemImpl::rollbackInit() {
    if (m_output) {
        m_output->stop();  // deliberately ignored: the init's own failure is reported
        m_output.reset();
    }
    for (ChannelImpl* channel : m_channels) {
        channel->m_alive = false;
        channel->m_dsp = nullptr;
        channelPool().recycle(channel);
    }
    m_channels.clear();
    m_mixer.clear();
}

// Silences one channel, or all of them when `only` is null, and blocks the caller for up to about
// 100 ms while it does so. The output type tested here is the one in use, since SetOutput is
// refused after init.
void SystemImpl::fadeOut(ChannelImpl* only) noexcept {
    if (!m_initialized || m_outputType == FMOD_OUTPUTTYPE_WAVWRITER_NRT) {
        return;  // the offline writer mixes only at update: nothing is sounding meanwhile
    }
    // Publish a set in which the channels are paused (their callers' values stay as
    // they were), then give the mixer time to ramp them down and to push the device's
    // buffered blocks out. Bounded: a stalled output is not waited for.
    // A channel with a DSP bound may still be sounding, or ramping down from a pause
    // the mixer has not reached yet.
    bool mayBeSounding = false;
    // Channels from m_usedChannels upwards have had no DSP bound since init, so they need no look.
    for (std::size_t i = 0; i < m_usedChannels; ++i) {
        const ChannelImpl* channel = m_channels[i];
        mayBeSounding = mayBeSounding || ((!only || channel == only) && channel->m_dsp);
    }
    if (!mayBeSounding) {
        return;
    }
    // Must run while the DSP is still bound: the set needs its source for the mixer to have
    // something to ramp down.
    const std::uint64_t serial = publish(only, only == nullptr);
    m_dirty = true;  // the set just published differs from the callers' values

    using Clock = std::chrono::steady_clock;
    // One deadline covers both waits, so a slow first wait leaves less time for the second.
    const auto deadline = Clock::now() + std::chrono::milliseconds(100);
    while (m_mixer.consumedSerial() < serial && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Counted from the moment the mixer has taken the silent set. With blocks of 512 frames and
    // m_blockCount 2, this waits for the ramp plus 3 * 512 = 1536 frames, which is 32 ms at 48000
    // Hz.
    const std::uint64_t drained = m_mixer.mixedFrames() + static_cast<std::uint64_t>(m_mixer.rampFrames()) +
                                  static_cast<std::uint64_t>(m_mixer.blockFrames()) *
                                      static_cast<std::uint64_t>(m_blockCount + 1);
    while (m_mixer.mixedFrames() < drained && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Closing a system that is not initialized succeeds and does nothing. Otherwise the clean-up runs
// to its end even when the output reports a failure on stopping; that result is handed back last.
FMOD_RESULT SystemImpl::doClose() {
    if (!m_initialized) {
        return FMOD_OK;
    }
    // Has to come before m_initialized is cleared and the output is stopped, or fadeOut would
    // return at once or wait for a mixer that no longer runs.
    fadeOut(nullptr);
    const FMOD_RESULT stopped = m_output->stop();
    m_output.reset();
    // DSPs outlive a close, unlike channels: only their link to a channel is cut, and the next
    // init prepares them again.
    for (DspImpl* dsp : m_dsps) {
        dsp->m_channel = nullptr;
    }
    for (ChannelImpl* channel : m_channels) {
        channel->m_alive = false;
        channel->m_dsp = nullptr;
        channelPool().recycle(channel);
    }
    m_channels.clear();
    m_usedChannels = 0;
    m_initialized = false;
    // With the output stopped, nothing renders the retired DSPs any more, so they can go whatever
    // serial they carry.
    recycleRetired(true);
    m_mixer.clear();
    return stopped;
}

// Closes first, so that no output is still rendering when the DSP sources are destroyed. DSPs the
// caller never released are given up here as well.
FMOD_RESULT SystemImpl::doRelease() {
    const FMOD_RESULT closed = doClose();
    for (DspImpl* dsp : m_dsps) {
        dsp->m_alive = false;
        dsp->m_channel = nullptr;
        dsp->m_source.reset();
        dspPool().recycle(dsp);
    }
    m_dsps.clear();
    m_alive = false;
    // The object belongs to the pool after this call, so the result to return was saved in a local
    // beforehand.
    systemPool().recycle(this);
    return closed;
}

// Copies the bound DSP and the settings of the channels in use into the mixer's pending set, then
// hands it over. The returned serial can be compared with consumedSerial to learn whether the
// mixer has reached this set.
std::uint64_t SystemImpl::publish(const ChannelImpl* silenced, bool silenceAll) noexcept {
    MixSet& set = m_mixer.pendingSet();
    for (std::size_t i = 0; i < m_usedChannels; ++i) {
        const ChannelImpl* channel = m_channels[i];
        ChannelState& state = set.channels[i];
        if (const DspImpl* dsp = channel->m_dsp) {
            // A raw pointer: the mixer does not own the source, which is why a released DSP keeps
            // it until recycleRetired or a close.
            state.source = dsp->m_source.get();
            state.rate = dsp->m_rate;
            state.type = dsp->m_type;
        } else {
            state.source = nullptr;
        }
        state.volume = channel->m_volume;
        state.pan = channel->m_pan;
        state.outLeft = channel->m_outLeft;
        state.outRight = channel->m_outRight;
        state.playing = channel->m_playing;
        // The pause used for fading exists only in the published set. m_paused stays untouched, so
        // a later plain publish restores what the caller asked for.
        state.paused = channel->m_paused || silenceAll || channel == silenced;
    }
    // The set now matches the callers' values, unless channels were silenced; fadeOut marks it
    // dirty again for that case.
    m_dirty = false;
    return m_mixer.publish();
}

FMOD_RESULT SystemImpl::doUpdate() noexcept {
    if (!m_initialized) {
        return FMOD_ERR_UNINITIALIZED;
    }
    // Published before afterUpdate, so that an output which mixes during the update already hears
    // the changes made since the last one. Several changes between two updates go out together in
    // one set.
    if (m_dirty) {
        publish();
    }
    return m_output->afterUpdate();
}

// Gives back released DSPs once the mixer has taken the set that left them out. One retired at
// serial 7 is kept while the consumed serial is 6 and recycled at 7. With `all`, the serial is
// ignored, which is only right when no output is running.
void SystemImpl::recycleRetired(bool all) {
    const std::uint64_t consumed = m_mixer.consumedSerial();
    auto done = [&](DspImpl* dsp) {
        if (!all && dsp->m_retiredAt > consumed) {
            return false;
        }
        dsp->m_source.reset();
        dspPool().recycle(dsp);
        return true;
    };
    // remove_if applies the predicate exactly once to each element, so the recycling inside it
    // happens once per DSP.
    m_retired.erase(std::remove_if(m_retired.begin(), m_retired.end(), done), m_retired.end());
}

FMOD_RESULT SystemImpl::doCreateDSP(FMOD_DSP_TYPE type, FMOD::DSP** out) {
    if (!out) {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (type != FMOD_DSP_TYPE_OSCILLATOR) {
        return FMOD_ERR_PLUGIN_MISSING;
    }
    // Without an initialized system the retired list is empty: doClose clears it, and doReleaseDSP
    // then recycles directly.
    if (m_initialized) {
        recycleRetired(false);
    }
    DspImpl* dsp = dspPool().acquire();
    try {
        dsp->m_source = std::make_unique<MixerSource>();
        if (m_seeded) {
            dsp->m_source->oscillator.setNoiseSeed(m_seed);
        }
        // Before init the mix rate is not settled, so preparing is left to doInit. A failed
        // prepare is thrown as bad_alloc to share the clean-up below.
        if (m_initialized && !dsp->m_source->oscillator.prepare(m_mixRate)) {
            throw std::bad_alloc();
        }
        // Last step that can throw, so a failed creation leaves no entry in m_dsps to remove.
        m_dsps.push_back(dsp);
    } catch (const std::bad_alloc&) {
        dsp->m_source.reset();
        dspPool().recycle(dsp);
        return FMOD_ERR_MEMORY;
    }
    // The handle becomes live only after everything that can fail has succeeded.
    dsp->m_alive = true;
    dsp->m_system = this;
    dsp->m_channel = nullptr;
    dsp->m_type = 0;
    dsp->m_rate = DspImpl::kDefaultRate;
    dsp->m_retiredAt = 0;
    *out = dsp;
    return FMOD_OK;
}

// Clears both ends of the link, which must stay in step: a channel's m_dsp and that DSP's
// m_channel point at each other or are both null. The channel's pause, volume and pan are left
// alone.
void SystemImpl::unbind(ChannelImpl* channel) noexcept {
    if (channel->m_dsp) {
        channel->m_dsp->m_channel = nullptr;
        channel->m_dsp = nullptr;
    }
    channel->m_playing = false;
}

// Picks a channel, moves the DSP onto it and resets the channel for a new play. The checks and the
// choice of channel come first, so a refused call changes no binding.
FMOD_RESULT SystemImpl::doPlayDSP(int channelId, DspImpl* dsp, bool paused, FMOD::Channel** channelSlot) {
    if (!m_initialized) {
        return FMOD_ERR_UNINITIALIZED;
    }
    if (!dsp) {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (!dsp->isLive()) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    if (dsp->m_system != this) {
        return FMOD_ERR_INVALID_PARAM;
    }

    ChannelImpl* target = nullptr;
    if (channelId == FMOD_CHANNEL_REUSE && channelSlot && *channelSlot) {
        // Compared by address only: the slot may hold anything, even a stale handle.
        const auto found = std::find(m_channels.begin(), m_channels.end(), *channelSlot);
        // A handle that is not among this system's channels is no error; the search for a free
        // channel below takes over.
        if (found != m_channels.end()) {
            target = *found;
        }
    } else if (channelId >= 0) {
        if (static_cast<std::size_t>(channelId) >= m_channels.size()) {
            return FMOD_ERR_INVALID_PARAM;
        }
        // An explicit number takes that channel even while it plays; the DSP it held is detached
        // below.
        target = m_channels[static_cast<std::size_t>(channelId)];
    } else if (channelId != FMOD_CHANNEL_FREE && channelId != FMOD_CHANNEL_REUSE) {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (!target) {
        // A free channel: one that plays nothing, preferring one with nothing bound.
        for (ChannelImpl* channel : m_channels) {
            // Takes the first stopped channel, but lets an empty one replace it. If channel 0 is
            // stopped with a DSP bound, 1 is playing and 2 is empty, 0 is held at first, then 2
            // replaces it and ends the loop.
            if (!channel->m_playing && (!target || (target->m_dsp && !channel->m_dsp))) {
                target = channel;
                if (!channel->m_dsp) {
                    break;
                }
            }
        }
        if (!target) {
            return FMOD_ERR_CHANNEL_ALLOC;
        }
    }

    // A DSP sits on one channel at a time. Playing it again on the same channel skips this and
    // just restarts the channel's state.
    if (dsp->m_channel && dsp->m_channel != target) {
        unbind(dsp->m_channel);  // the DSP moves to the new channel
    }
    // The displaced DSP only loses its channel; it stays alive and can be played again.
    if (target->m_dsp && target->m_dsp != dsp) {
        target->m_dsp->m_channel = nullptr;
    }
    target->m_dsp = dsp;
    dsp->m_channel = target;
    target->m_playing = true;
    target->m_paused = paused;
    target->resetForPlay();
    // A high-water mark that only grows until the system is closed: playing on index 4 raises it
    // to 5. publish copies just this many channels, so it must cover the target before the next
    // set goes out.
    m_usedChannels = std::max(m_usedChannels, static_cast<std::size_t>(target->m_index) + 1);
    touch();
    if (channelSlot) {
        *channelSlot = target;
    }
    return FMOD_OK;
}

// Fades, detaches, then retires. The DSP must be non-null and belong to this system. The fade
// needs the binding that unbind removes, so the two cannot be swapped.
FMOD_RESULT SystemImpl::doReleaseDSP(DspImpl* dsp) {
    if (dsp->m_channel) {
        fadeOut(dsp->m_channel);  // no click when a sounding DSP goes
        unbind(dsp->m_channel);
    }
    m_dsps.erase(std::remove(m_dsps.begin(), m_dsps.end(), dsp), m_dsps.end());
    dsp->m_alive = false;
    if (m_initialized) {
        // The mixer may still be rendering it: publish a set without it at once, and
        // recycle it only after the mixer has moved past that set. Pending changes
        // of other objects go out with this set too.
        m_retired.push_back(dsp);
        // This set also replaces the one fadeOut published, so the channel's pause flag is again
        // the caller's own. Its serial tells recycleRetired when the source can go.
        dsp->m_retiredAt = publish();
    } else {
        dsp->m_source.reset();
        dspPool().recycle(dsp);
    }
    return FMOD_OK;
}

}  // namespace quorvel::engine

using namespace quorvel::engine;

// The members forward to the null-safe free forms, which hold the logic.

FMOD_RESULT FMOD::System::getVersion(unsigned int* version) { return FMOD_System_GetVersion(this, version); }
FMOD_RESULT FMOD::System::setOutput(FMOD_OUTPUTTYPE output) { return FMOD_System_SetOutput(this, output); }
FMOD_RESULT FMOD::System::setSoftwareFormat(int sampleRate) { return FMOD_System_SetSoftwareFormat(this, sampleRate); }
FMOD_RESULT FMOD::System::getSoftwareFormat(int* sampleRate) { return FMOD_System_GetSoftwareFormat(this, sampleRate); }
FMOD_RESULT FMOD::System::setDSPBufferSize(unsigned int blockFrames, int blockCount) {
    return FMOD_System_SetDSPBufferSize(this, blockFrames, blockCount);
}
FMOD_RESULT FMOD::System::setFileCues(const unsigned long long* frames, int count) {
    return FMOD_System_SetFileCues(this, frames, count);
}
FMOD_RESULT FMOD::System::setFileFormat(FMOD_SOUND_FORMAT format, unsigned long long maxFrames) {
    return FMOD_System_SetFileFormat(this, format, maxFrames);
}
FMOD_RESULT FMOD::System::init(int maxChannels, FMOD_INITFLAGS flags, void* extraDriverData) {
    return FMOD_System_Init(this, maxChannels, flags, extraDriverData);
}
FMOD_RESULT FMOD::System::close() { return FMOD_System_Close(this); }
FMOD_RESULT FMOD::System::release() { return FMOD_System_Release(this); }
FMOD_RESULT FMOD::System::update() { return FMOD_System_Update(this); }
FMOD_RESULT FMOD::System::createDSPByType(FMOD_DSP_TYPE type, DSP** dsp) { return FMOD_System_CreateDSPByType(this, type, dsp); }
FMOD_RESULT FMOD::System::playDSP(int channelId, DSP* dsp, bool paused, Channel** channel) {
    return FMOD_System_PlayDSP(this, channelId, dsp, paused, channel);
}
FMOD_RESULT FMOD::System::setRandomSeed(unsigned long long seed) { return FMOD_System_SetRandomSeed(this, seed); }

// Counts the call and asks for an injected failure itself, since there is no system yet to pass to
// guarded. When memory runs out, the caller's pointer is set to null.
FMOD_RESULT FMOD_System_Create(FMOD::System** system) {
    hooks::count(Call::SystemCreate);
    if (!system) {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (const FMOD_RESULT failure = hooks::injected(Call::SystemCreate)) {
        return failure;
    }
    try {
        SystemImpl* created = systemPool().acquire();
        created->resetForCreate();
        *system = created;
    } catch (const std::bad_alloc&) {
        *system = nullptr;
        return FMOD_ERR_MEMORY;
    }
    return FMOD_OK;
}

FMOD_RESULT FMOD_System_GetVersion(FMOD::System* system, unsigned int* version) {
    return guarded(Call::SystemGetVersion, impl(system), [&](SystemImpl*) {
        if (!version) {
            return FMOD_ERR_INVALID_PARAM;
        }
        *version = hooks::version();
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD_System_SetOutput(FMOD::System* system, FMOD_OUTPUTTYPE output) {
    return guarded(Call::SystemSetOutput, impl(system), [&](SystemImpl* s) {
        if (s->initialized()) {
            return FMOD_ERR_INITIALIZED;
        }
        switch (output) {
        case FMOD_OUTPUTTYPE_AUTODETECT:
        case FMOD_OUTPUTTYPE_NOSOUND:
        case FMOD_OUTPUTTYPE_WAVWRITER:
        case FMOD_OUTPUTTYPE_WAVWRITER_NRT:
            s->m_outputType = output;
            return FMOD_OK;
        }
        return FMOD_ERR_PLUGIN_MISSING;
    });
}

FMOD_RESULT FMOD_System_SetSoftwareFormat(FMOD::System* system, int sampleRate) {
    return guarded(Call::SystemSetSoftwareFormat, impl(system), [&](SystemImpl* s) {
        if (s->initialized()) {
            return FMOD_ERR_INITIALIZED;
        }
        if (sampleRate < 8000 || sampleRate > 192000) {
            return FMOD_ERR_INVALID_PARAM;
        }
        s->m_softwareRate = sampleRate;
        return FMOD_OK;
    });
}

// Before init this reports the requested rate, afterwards the rate really mixed at, rounded to a
// whole number. After asking for 44100 on an output that runs at 48000, it gives 48000.
FMOD_RESULT FMOD_System_GetSoftwareFormat(FMOD::System* system, int* sampleRate) {
    return guarded(Call::SystemGetSoftwareFormat, impl(system), [&](SystemImpl* s) {
        if (!sampleRate) {
            return FMOD_ERR_INVALID_PARAM;
        }
        *sampleRate = s->initialized() ? static_cast<int>(std::lround(s->mixRate())) : s->m_softwareRate;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD_System_SetDSPBufferSize(FMOD::System* system, unsigned int blockFrames, int blockCount) {
    return guarded(Call::SystemSetDSPBufferSize, impl(system), [&](SystemImpl* s) {
        if (s->initialized()) {
            return FMOD_ERR_INITIALIZED;
        }
        // Checked while still unsigned, so a huge value is refused before the cast to int below.
        if (blockFrames < 16 || blockFrames > 8192 || blockCount < 1 || blockCount > 16) {
            return FMOD_ERR_INVALID_PARAM;
        }
        s->m_blockFrames = static_cast<int>(blockFrames);
        s->m_blockCount = blockCount;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD_System_SetFileFormat(FMOD::System* system, FMOD_SOUND_FORMAT format, unsigned long long maxFrames) {
    return guarded(Call::SystemSetFileFormat, impl(system), [&](SystemImpl* s) {
        if (s->initialized()) {
            return FMOD_ERR_INITIALIZED;
        }
        switch (format) {
        case FMOD_SOUND_FORMAT_PCM16: s->m_fileEncoding = SampleEncoding::Pcm16; break;
        case FMOD_SOUND_FORMAT_PCM24: s->m_fileEncoding = SampleEncoding::Pcm24; break;
        case FMOD_SOUND_FORMAT_PCMFLOAT: s->m_fileEncoding = SampleEncoding::Float32; break;
        // Returns before maxFrames is stored, so a refused format leaves both settings as they
        // were.
        default: return FMOD_ERR_INVALID_PARAM;
        }
        s->m_fileFrames = maxFrames;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD_System_SetFileCues(FMOD::System* system, const unsigned long long* frames, int count) {
    return guarded(Call::SystemSetFileCues, impl(system), [&](SystemImpl* s) {
        if (s->initialized()) {
            return FMOD_ERR_INITIALIZED;
        }
        // A null array is accepted with count 0, which empties the list.
        if (count < 0 || count > 100000 || (count > 0 && !frames)) {
            return FMOD_ERR_INVALID_PARAM;
        }
        // The whole list is checked before any of it is stored, so a refused call keeps the
        // previous cues. The largest frame accepted is 2147483647, which still fits a signed
        // 32-bit integer.
        for (int i = 0; i < count; ++i) {
            if (frames[i] >= (1ull << 31)) {
                return FMOD_ERR_INVALID_PARAM;
            }
        }
        s->m_fileCues.assign(frames, frames + count);
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD_System_Init(FMOD::System* system, int maxChannels, FMOD_INITFLAGS flags, void* extraDriverData) {
    return guarded(Call::SystemInit, impl(system),
                   [&](SystemImpl* s) { return s->doInit(maxChannels, flags, extraDriverData); });
}

FMOD_RESULT FMOD_System_Close(FMOD::System* system) {
    return guarded(Call::SystemClose, impl(system), [](SystemImpl* s) { return s->doClose(); }, FMOD_OK);
}

FMOD_RESULT FMOD_System_Release(FMOD::System* system) {
    return guarded(Call::SystemRelease, impl(system), [](SystemImpl* s) { return s->doRelease(); }, FMOD_OK);
}

FMOD_RESULT FMOD_System_Update(FMOD::System* system) {
    return guarded(Call::SystemUpdate, impl(system), [](SystemImpl* s) { return s->doUpdate(); });
}

FMOD_RESULT FMOD_System_CreateDSPByType(FMOD::System* system, FMOD_DSP_TYPE type, FMOD::DSP** dsp) {
    return guarded(Call::SystemCreateDSPByType, impl(system), [&](SystemImpl* s) { return s->doCreateDSP(type, dsp); });
}

FMOD_RESULT FMOD_System_PlayDSP(FMOD::System* system, int channelId, FMOD::DSP* dsp, bool paused,
                                FMOD::Channel** channel) {
    return guarded(Call::SystemPlayDSP, impl(system),
                   [&](SystemImpl* s) { return s->doPlayDSP(channelId, impl(dsp), paused, channel); });
}

// Only the engine's calling thread reads the seed (at create and init), so it may change
// while the output mixes.
FMOD_RESULT FMOD_System_SetRandomSeed(FMOD::System* system, unsigned long long seed) {
    return guarded(Call::SystemSetRandomSeed, impl(system), [&](SystemImpl* s) {
        // A separate flag, so that 0 counts as a seed like any other. DSPs created later take the
        // new seed at once; existing ones take it at the next init.
        s->m_seeded = true;
        s->m_seed = seed;
        return FMOD_OK;
    });
}

bool quorvel::engine::outputLost(FMOD::System* system) noexcept {
    const SystemImpl* s = impl(system);
    // The hook's report counts only while initialized, so it cannot make a closed system look
    // lost.
    return s && s->m_alive && (s->outputLost() || (s->initialized() && hooks::outputLostReported()));
}
