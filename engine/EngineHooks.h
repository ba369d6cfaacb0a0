// The engine's side of the test hooks (engine/EngineTesting.h): each public call
// counts itself and asks whether a failure was injected for it.
//
// Threads: any engine-calling thread; lock-free, no allocation.
#pragma once

#include "engine/EngineTesting.h"

namespace quorvel::engine::hooks {

void count(FMOD::testing::Call call) noexcept;
// The code to fail with, or FMOD_OK to go on. Uses up one of a limited number of failures.
FMOD_RESULT injected(FMOD::testing::Call call) noexcept;
// What getVersion reports.
unsigned int version() noexcept;
// Whether a test makes every initialised system report its output lost.
bool outputLostReported() noexcept;
// The sound library the next device output uses.
FMOD::testing::DeviceLibrary deviceLibrary() noexcept;

}  // namespace quorvel::engine::hooks

#include <exception>

namespace quorvel::engine {

// Runs one public call: counts it, answers a null or dead handle with
// FMOD_ERR_INVALID_HANDLE (or with `nullCode` where a null handle is harmless),
// returns an injected failure, and otherwise runs `body`. Memory or another
// resource running out anywhere in the body gives FMOD_ERR_MEMORY.
template <typename Object, typename Body>
FMOD_RESULT guarded(FMOD::testing::Call call, Object* object, Body&& body,
                    FMOD_RESULT nullCode = FMOD_ERR_INVALID_HANDLE) noexcept {
    hooks::count(call);
    if (!object) {
        return nullCode;
    }
    if (!object->isLive()) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    if (const FMOD_RESULT failure = hooks::injected(call)) {
        return failure;
    }
    try {
        return body(object);
    } catch (const std::exception&) {
        return FMOD_ERR_MEMORY;
    }
}

}  // namespace quorvel::engine
