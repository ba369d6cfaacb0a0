/*
 * Drives one oscillator through the engine's C calls into a WAV file, one update per block, and
 * reports the first call that failed. Set-up, block loop and tear-down run in that order on the
 * calling thread; `ok` links them, so a failure skips the remaining work but not the tear-down.
 * Inside the loop the controls are compared with those of the previous block, and a value goes to
 * the engine just when it changed.
 */
#include "bench/quality/EngineRender.h"

#include <cmath>
#include <ctime>

#include "engine/AudioEngine.h"

namespace quorvel::quality {

namespace {

// Writes `error` on failure alone. The && chains below stop at the first false, so the text names
// the first call that failed.
bool check(FMOD_RESULT result, const char* what, std::string& error) {
    if (result == FMOD_OK) return true;
    error = std::string(what) + " failed with result " + std::to_string(result);
    return false;
}

}  // namespace

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

bool renderThroughEngine(const std::string& path, const EngineRenderJob& job, std::string& error,
                         double* cpuSeconds) {
    FMOD::System* system = nullptr;
    FMOD::DSP* dsp = nullptr;
    FMOD::Channel* channel = nullptr;
    bool ok = check(FMOD_System_Create(&system), "System_Create", error) &&
              check(FMOD_System_SetOutput(system, FMOD_OUTPUTTYPE_WAVWRITER_NRT), "setOutput", error) &&
              check(FMOD_System_SetSoftwareFormat(system, job.sampleRate), "setSoftwareFormat", error) &&
              check(FMOD_System_SetDSPBufferSize(system, static_cast<unsigned>(job.blockFrames), 4),
                    "setDSPBufferSize", error) &&
              check(FMOD_System_Init(system, 32, FMOD_INIT_NORMAL, const_cast<char*>(path.c_str())), "init", error) &&
              (!job.seeded || check(FMOD_System_SetRandomSeed(system, job.seed), "setRandomSeed", error)) &&
              check(FMOD_System_CreateDSPByType(system, FMOD_DSP_TYPE_OSCILLATOR, &dsp), "createDSPByType", error);

    BlockControls controls;
    // Replaces the -1 default, so the loop sends a type only once the driver has picked a
    // different one.
    controls.typeCode = job.typeCode;
    if (ok) {
        ok = check(FMOD_DSP_SetParameter(dsp, FMOD_DSP_OSCILLATOR_TYPE, static_cast<float>(job.typeCode)),
                   "setParameter(type)", error) &&
             check(FMOD_DSP_SetParameter(dsp, FMOD_DSP_OSCILLATOR_RATE, controls.rate), "setParameter(rate)", error) &&
             check(FMOD_System_PlayDSP(system, FMOD_CHANNEL_REUSE, dsp, true, &channel), "playDSP", error) &&
             check(FMOD_Channel_SetVolume(channel, controls.volume), "setVolume", error);
    }
    if (ok) {
        // One second at 48000 Hz in blocks of 512 frames is 93.75 blocks, so 94 are run, or 48128
        // frames.
        const long blocks = static_cast<long>(std::ceil(job.seconds * job.sampleRate / job.blockFrames));
        BlockControls last = controls;
        // The difference from controls.paused makes the first pass unpause the channel, unless the
        // driver asks for a pause, after block 0's rate, type and volume are in place.
        last.paused = true;  // the channel was played paused
        const double started = threadCpuSeconds();
        for (long b = 0; ok && b < blocks; ++b) {
            const double t = static_cast<double>(b) * job.blockFrames / job.sampleRate;
            if (job.drive) job.drive(static_cast<int>(b), t, controls);
            if (controls.rate != last.rate)
                ok = check(FMOD_DSP_SetParameter(dsp, FMOD_DSP_OSCILLATOR_RATE, controls.rate), "setParameter(rate)", error);
            if (ok && controls.typeCode != last.typeCode)
                ok = check(FMOD_DSP_SetParameter(dsp, FMOD_DSP_OSCILLATOR_TYPE, static_cast<float>(controls.typeCode)),
                           "setParameter(type)", error);
            if (ok && controls.volume != last.volume)
                ok = check(FMOD_Channel_SetVolume(channel, controls.volume), "setVolume", error);
            if (ok && controls.paused != last.paused)
                ok = check(FMOD_Channel_SetPaused(channel, controls.paused), "setPaused", error);
            if (ok) ok = check(FMOD_System_Update(system), "update", error);
            last = controls;
        }
        // Covers the driver and the control calls as well as update(), but neither set-up nor
        // closing. It is written after a loop that failed, too.
        if (cpuSeconds != nullptr) *cpuSeconds = threadCpuSeconds() - started;
    }
    // Released in every case; a failure here matters only if all went well before.
    const FMOD_RESULT released = FMOD_DSP_Release(dsp);
    const FMOD_RESULT closed = FMOD_System_Close(system);
    const FMOD_RESULT freed = FMOD_System_Release(system);
    // Looked at only after all three calls have run, so a failed DSP release does not keep the
    // system from being closed and freed.
    if (ok) ok = check(released, "DSP release", error) && check(closed, "close", error) && check(freed, "release", error);
    return ok;
}

}  // namespace quorvel::quality
