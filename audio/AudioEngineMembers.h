// The audio engine's objects as the main dialog holds them, with the last result of
// the open and close sequences and the engine's version.
//
// m_system and m_oscillator are null until the open sequence creates them; m_channel
// is null until the first sweep, then written only by the worker's playDSP and handed
// back to it at every later start. The program frees none of them except through the
// close sequence.
#pragma once

#include "engine/AudioEngine.h"

namespace quorvel {

struct AudioEngineMembers {
    FMOD::System* m_system = nullptr;
    FMOD::Channel* m_channel = nullptr;
    FMOD::DSP* m_oscillator = nullptr;
    FMOD_RESULT m_result = FMOD_OK;
    unsigned int m_engineVersion = 0;
};

}  // namespace quorvel
