// Test-only hooks of the engine: make a given call fail with a given code, make
// getVersion report another number, and count the calls made. They let the
// program's failure paths run against the real engine. The program never uses them.
//
// Threads: set and read them while no other thread calls the engine.
#pragma once

#include <cstdint>

#include "AudioEngine.h"

namespace FMOD::testing {

enum class Call : int {
    SystemCreate,
    SystemGetVersion,
    SystemInit,
    SystemClose,
    SystemRelease,
    SystemUpdate,
    SystemCreateDSPByType,
    SystemPlayDSP,
    DSPSetParameter,
    DSPRelease,
    ChannelSetVolume,
    ChannelSetPaused,
    ChannelGetVolume,
    ChannelGetFrequency,
    ChannelGetPan,
    ChannelSetPan,
    ChannelGetPaused,
    ChannelStop,
    DSPGetParameter,
    SystemSetOutput,
    SystemSetSoftwareFormat,
    SystemGetSoftwareFormat,
    SystemSetDSPBufferSize,
    SystemSetFileFormat,
    ChannelSetOutputLevels,
    SystemSetFileCues,
    SystemSetRandomSeed,
    Count
};

// The next calls of `call` (all of them while `times` is negative, otherwise that
// many) return `code` and do nothing else. A null-handle call still returns its own code.
void failCall(Call call, FMOD_RESULT code, int times = -1);

// getVersion reports `version` instead of FMOD_VERSION.
void reportVersion(unsigned int version);

// How often `call` has been made since the last reset (failed calls included).
int callCount(Call call);

// The sound library behind FMOD_OUTPUTTYPE_AUTODETECT: the build's choice (the sound
// server's client library on Linux, PortAudio elsewhere), or one of the two named.
// Takes effect at the next init; a library the build lacks makes init fail with
// FMOD_ERR_PLUGIN_MISSING.
enum class DeviceLibrary : int { BuildDefault, PortAudio, Pulse };
void useDeviceLibrary(DeviceLibrary library);
// Whether this build can open the device through `library`.
bool hasDeviceLibrary(DeviceLibrary library);

// From now on every initialised system reports its output lost (see engine/OutputState.h)
// whatever its output, until this is called with false; for tests of what a lost output
// makes the program show.
void reportOutputLost(bool lost);

// Clears every failure, the version override, the device library choice, the lost
// output and the counts.
void reset();

// Frames that `system`'s output has mixed since init (0 for a null, released or
// uninitialised system). Call it where engine calls are allowed; the count moves
// with the output's clock.
std::uint64_t mixedFrames(FMOD::System* system);

// The ramp time of volume, pan and pause changes at `system`'s mix rate, in frames
// (0 before init).
int rampFrames(FMOD::System* system);

}  // namespace FMOD::testing
