// The outputs a system mixes into: the default sound device, nothing
// (a real-time clock that discards), or a sound file (real time, or one block per
// update for deterministic renders).
//
// Threads: every member on the engine's calling thread. Real-time outputs call
// Mixer::mix on their own thread between start() and stop().
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/AudioEngine.h"
#include "engine/dsp/Mixer.h"
#include "engine/output/SoundFileWriter.h"

namespace quorvel::engine {

struct OutputConfig {
    int softwareRate = 48000;   // Hz, for the outputs without a device
    int blockFrames = 0;        // frames per mix block; 0: the output's default
    int blockCount = 2;         // blocks of device buffering
    const char* path = nullptr; // the file, for the writers (".flac": FLAC, else WAV)
    SampleEncoding encoding = SampleEncoding::Float32;  // the writers' samples
    std::uint64_t maxFrames = 0;  // the offline writer writes no more than this (0: no limit)
    const std::vector<std::uint64_t>* cues = nullptr;  // the WAV file's cue points (frames), if any
};

class Output {
public:
    virtual ~Output() = default;

    // Opens the output without mixing yet; afterwards rate() and blockFrames() hold.
    virtual FMOD_RESULT open(const OutputConfig& config) = 0;
    virtual double rate() const noexcept = 0;
    virtual int blockFrames() const noexcept = 0;
    // Starts mixing from `mixer` (prepared by then).
    virtual FMOD_RESULT start(Mixer& mixer) = 0;
    // Stops mixing and closes; afterwards no thread touches the mixer. Returns a
    // failure that happened while writing, if any.
    virtual FMOD_RESULT stop() = 0;
    // Called by every System::update after publishing; the offline writer mixes here.
    virtual FMOD_RESULT afterUpdate() noexcept { return FMOD_OK; }
    // True while the output's stream has died and is being reopened, so that nothing is
    // heard. Any thread, between start() and stop().
    virtual bool lost() const noexcept { return false; }
};

std::unique_ptr<Output> makeDeviceOutput();
std::unique_ptr<Output> makeNoSoundOutput();
std::unique_ptr<Output> makeWavWriterOutput();
std::unique_ptr<Output> makeWavWriterNrtOutput();

}  // namespace quorvel::engine
