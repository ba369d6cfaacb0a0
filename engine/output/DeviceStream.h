// A stream to the system's default sound device, as the device output drives it: one
// of the sound libraries (PortAudio, or the sound server's own client library) opened
// for float32 stereo, pulling whole blocks from a feed on the library's own thread.
//
// Threads: open, start and close on one thread at a time (the engine's thread, or the
// device output's reopening thread). The feed is called on the library's thread between
// start and close, one call at a time; close returns only once no call is running and
// none will follow.
#pragma once

#include <memory>

#include "engine/AudioEngine.h"

namespace quorvel::engine {

// Where a stream takes its sound from and tells of its end.
class DeviceFeed {
public:
    // Writes `frames` interleaved stereo frames (always a whole number of blocks).
    // Real-time safe: never blocks, allocates or fails.
    virtual void fill(float* out, int frames) noexcept = 0;
    // The stream has died (the server went away, the device vanished, an error ended
    // it). No fill follows. May be called on any thread, more than once.
    virtual void streamLost() noexcept = 0;

protected:
    ~DeviceFeed() = default;
};

struct DeviceRequest {
    double rate = 0.0;     // Hz; 0: the device's own rate
    int blockFrames = 0;   // frames per fill block; 0: about 5.3 ms at the rate
    int blockCount = 2;    // blocks of buffering asked for; never below the device's low latency
};

class DeviceStream {
public:
    virtual ~DeviceStream() = default;
    // Opens the default device without starting it. FMOD_ERR_OUTPUT_INIT when no device
    // or server answers, FMOD_ERR_OUTPUT_ALLOCATED when it is in use. Bounded in time.
    virtual FMOD_RESULT open(const DeviceRequest& request, DeviceFeed& feed) = 0;
    // After a successful open: the rate and the block size in force.
    virtual double rate() const noexcept = 0;
    virtual int blockFrames() const noexcept = 0;
    // Starts pulling from the feed.
    virtual FMOD_RESULT start() = 0;
    // Stops and closes; harmless on a stream that never opened or has died.
    virtual void close() noexcept = 0;
};

// Frames per block for a rate: about 5.3 ms, a multiple of 64 (256 at 44.1 and 48 kHz).
int defaultBlockFrames(double rate) noexcept;

std::unique_ptr<DeviceStream> makePortAudioStream();
#if QUORVEL_HAVE_PULSE
std::unique_ptr<DeviceStream> makePulseStream();
#endif

// Moves the calling thread (a sound library's callback thread) to real-time scheduling
// where the system allows it; elsewhere it stays where it is. Returns whether it moved.
bool raiseToRealTime() noexcept;

}  // namespace quorvel::engine
