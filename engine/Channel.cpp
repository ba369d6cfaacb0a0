/*
 * Implements the channel calls, each in two forms: the member functions pass `this` to the
 * FMOD_Channel functions, which do the work. Those run their body through guarded, so a null or
 * dead handle is answered before the channel is touched. The setters for volume, pan and output
 * levels store a pending value and mark the system changed, and the mixer gets it at the next
 * publish. Pause and stop publish at once. The getters for volume, pan and pause read the pending
 * values, which may be ahead of what is heard.
 */
#include <algorithm>
#include <cmath>

#include "engine/AudioEngine.h"
#include "engine/EngineHooks.h"
#include "engine/EngineObjects.h"

using FMOD::testing::Call;
using namespace quorvel::engine;

FMOD_RESULT FMOD::Channel::setVolume(float volume) { return FMOD_Channel_SetVolume(this, volume); }
FMOD_RESULT FMOD::Channel::getVolume(float* volume) { return FMOD_Channel_GetVolume(this, volume); }
FMOD_RESULT FMOD::Channel::setPaused(bool paused) { return FMOD_Channel_SetPaused(this, paused); }
FMOD_RESULT FMOD::Channel::getPaused(bool* paused) { return FMOD_Channel_GetPaused(this, paused); }
FMOD_RESULT FMOD::Channel::setPan(float pan) { return FMOD_Channel_SetPan(this, pan); }
FMOD_RESULT FMOD::Channel::getPan(float* pan) { return FMOD_Channel_GetPan(this, pan); }
FMOD_RESULT FMOD::Channel::getFrequency(float* frequency) { return FMOD_Channel_GetFrequency(this, frequency); }
FMOD_RESULT FMOD::Channel::stop() { return FMOD_Channel_Stop(this); }
FMOD_RESULT FMOD::Channel::setOutputLevels(float left, float right) {
    return FMOD_Channel_SetOutputLevels(this, left, right);
}

FMOD_RESULT FMOD_Channel_SetVolume(FMOD::Channel* channel, float volume) {
    return guarded(Call::ChannelSetVolume, impl(channel), [&](ChannelImpl* c) {
        // Infinities and NaN are refused before the clamp, because std::clamp would pass NaN
        // straight through into the pending volume.
        if (!std::isfinite(volume)) {
            return FMOD_ERR_INVALID_PARAM;
        }
        // A finite volume out of range is limited, not refused: 1.5 is stored as 1.0 and -0.2 as
        // 0.0, so getVolume can return another number than the one set.
        c->m_volume = std::clamp(volume, 0.0f, 1.0f);
        c->m_system->touch();
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD_Channel_GetVolume(FMOD::Channel* channel, float* volume) {
    return guarded(Call::ChannelGetVolume, impl(channel), [&](ChannelImpl* c) {
        if (!volume) {
            return FMOD_ERR_INVALID_PARAM;
        }
        *volume = c->m_volume;
        return FMOD_OK;
    });
}

// A pause or unpause takes effect at once, with every other pending change, even
// when no update follows: the sweep's end pauses the channel and calls nothing more.
FMOD_RESULT FMOD_Channel_SetPaused(FMOD::Channel* channel, bool paused) {
    return guarded(Call::ChannelSetPaused, impl(channel), [&](ChannelImpl* c) {
        c->m_paused = paused;
        // Must come after the store, since it hands over the pending values as they stand.
        c->m_system->publishNow();
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD_Channel_GetPaused(FMOD::Channel* channel, bool* paused) {
    return guarded(Call::ChannelGetPaused, impl(channel), [&](ChannelImpl* c) {
        if (!paused) {
            return FMOD_ERR_INVALID_PARAM;
        }
        *paused = c->m_paused;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD_Channel_SetPan(FMOD::Channel* channel, float pan) {
    return guarded(Call::ChannelSetPan, impl(channel), [&](ChannelImpl* c) {
        if (!std::isfinite(pan)) {
            return FMOD_ERR_INVALID_PARAM;
        }
        c->m_pan = std::clamp(pan, -1.0f, 1.0f);
        c->m_system->touch();
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD_Channel_GetPan(FMOD::Channel* channel, float* pan) {
    return guarded(Call::ChannelGetPan, impl(channel), [&](ChannelImpl* c) {
        if (!pan) {
            return FMOD_ERR_INVALID_PARAM;
        }
        *pan = c->m_pan;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD_Channel_GetFrequency(FMOD::Channel* channel, float* frequency) {
    // The value is the system's mix rate, so channels of one system all report the same number,
    // whatever they play.
    return guarded(Call::ChannelGetFrequency, impl(channel), [&](ChannelImpl* c) {
        if (!frequency) {
            return FMOD_ERR_INVALID_PARAM;
        }
        *frequency = static_cast<float>(c->m_system->mixRate());
        return FMOD_OK;
    });
}

// A stopped channel falls silent at once (ramped) and is free for the next play;
// its handle stays usable, and FMOD_CHANNEL_REUSE plays on it again.
FMOD_RESULT FMOD_Channel_Stop(FMOD::Channel* channel) {
    return guarded(Call::ChannelStop, impl(channel), [&](ChannelImpl* c) {
        c->m_playing = false;
        c->m_system->publishNow();
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD_Channel_SetOutputLevels(FMOD::Channel* channel, float left, float right) {
    return guarded(Call::ChannelSetOutputLevels, impl(channel), [&](ChannelImpl* c) {
        // Unlike volume and pan, a level out of range is an error: 1.2 is refused, not limited.
        // Both are tested before either is stored, so a bad right level leaves the left one
        // unchanged.
        if (!(left >= -1.0f && left <= 1.0f && right >= -1.0f && right <= 1.0f)) {  // NaN fails too
            return FMOD_ERR_INVALID_PARAM;
        }
        c->m_outLeft = left;
        c->m_outRight = right;
        c->m_system->touch();
        return FMOD_OK;
    });
}
