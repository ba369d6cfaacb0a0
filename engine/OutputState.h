// Whether the sound is getting through: the one engine query that the UI thread may
// make while a sweep worker drives the engine.
#pragma once

#include "engine/AudioEngine.h"

namespace quorvel::engine {

// True while `system`'s device output has lost its stream (the sound server went away,
// its sink was removed) and reopens it in the background; false again once sound flows.
// False for a null, closed or released system and for the outputs without a device.
// Any thread, lock-free; the system must not be closed or released meanwhile.
bool outputLost(FMOD::System* system) noexcept;

}  // namespace quorvel::engine
