// Renders a tone through the engine's offline WAV writer, driven the way the sweep
// worker drives it: before each block, rate, volume and pause are set and update()
// mixes exactly that block. Shared by the quality benchmark and the quality tests.
#pragma once

#include <functional>
#include <string>

namespace quorvel::quality {

// What the driver sets before one block. Fields left as they were keep their value.
struct BlockControls {
    float rate = 440.0f;   // Hz, through DSP::setParameter(FMOD_DSP_OSCILLATOR_RATE)
    float volume = 1.0f;   // Channel::setVolume
    bool paused = false;   // Channel::setPaused
    int typeCode = -1;     // FMOD_DSP_OSCILLATOR_TYPE; -1: the job's type
};

struct EngineRenderJob {
    int typeCode = 0;        // FMOD_DSP_OSCILLATOR_TYPE value
    double seconds = 1.0;    // rounded up to whole blocks
    int sampleRate = 48000;
    int blockFrames = 512;
    bool seeded = false;     // System::setRandomSeed(seed) before the DSP is created
    unsigned long long seed = 0;
    // Called before every block with the block's index and its start time in
    // seconds; starts from the controls of the previous block (440 Hz, 1.0, playing).
    std::function<void(int block, double seconds, BlockControls& controls)> drive;
};

// Renders `job` into the WAV file `path` (stereo float32). On failure returns false
// and names the engine call and its result in `error`. `cpuSeconds`, when given,
// receives the thread CPU time spent in the update loop (mixing and writing).
bool renderThroughEngine(const std::string& path, const EngineRenderJob& job, std::string& error,
                         double* cpuSeconds = nullptr);

// CPU time of the calling thread, in seconds.
double threadCpuSeconds();

}  // namespace quorvel::quality
