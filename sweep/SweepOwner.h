// What a sweep worker needs of its owner: the settings of the last start and the
// audio engine's objects. ToneDialog derives from it; tests make one without a window.
// Everything here must stay valid for a worker's whole life.
#pragma once

#include "SweepSettings.h"
#include "audio/AudioEngineMembers.h"

namespace quorvel {

struct SweepOwner : AudioEngineMembers {
    SweepSettings m_settings{};
};

}  // namespace quorvel
