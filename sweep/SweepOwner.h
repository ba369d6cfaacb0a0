// What a sweep worker needs of its owner: the settings of the last start and the
// audio engine's objects. ToneDialog derives from it; tests make one without a window.
//
// The engine members are the dialog's: null until the open sequence creates them;
// m_channel null until the first sweep, then written only by the worker's playDSP.
#pragma once

#include "SweepSettings.h"
#include "engine/AudioEngine.h"

namespace quorvel {

struct SweepOwner {
    SweepSettings m_settings{};
    FMOD::System* m_system = nullptr;
    FMOD::Channel* m_channel = nullptr;
    FMOD::DSP* m_oscillator = nullptr;
    FMOD_RESULT m_result = FMOD_OK;
    unsigned int m_engineVersion = 0;
};

}  // namespace quorvel
