// Figures of the sweep worker against the real engine, in real time:
// - loop passes per second while a sweep runs (no-sound output, so only the worker and
//   the engine's clock thread compete for the machine);
// - the time from the destructor's call to its return, for a sweeping worker (seen at
//   its next poll) and a Constant one (woken from its wait);
// - the time from the stop to silence in the output (real-time WAV writer), and for
//   comparison from the start to sound.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/TestPlatform.h"
#include "support/WavReader.h"
#include "engine/AudioEngine.h"
#include "engine/EngineTesting.h"
#include "sweep/SweepWorker.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using quorvel::SweepMode;
using quorvel::SweepOwner;
using quorvel::SweepSettings;
using quorvel::SweepWorker;

constexpr int kMixRate = 48000;
constexpr unsigned int kBlockFrames = 256;

// An engine opened as the program opens it, on the given output.
class Engine {
public:
    Engine(FMOD_OUTPUTTYPE output, const std::string& path = {}) {
        FMOD_System_Create(&owner.m_system);
        FMOD_System_SetOutput(owner.m_system, output);
        FMOD_System_SetSoftwareFormat(owner.m_system, kMixRate);
        FMOD_System_SetDSPBufferSize(owner.m_system, kBlockFrames, 2);
        initCalled = Clock::now();
        m_ok = FMOD_System_Init(owner.m_system, 32, FMOD_INIT_NORMAL,
                                path.empty() ? nullptr : const_cast<char*>(path.c_str())) == FMOD_OK;
        initReturned = Clock::now();
        m_ok = m_ok && FMOD_System_CreateDSPByType(owner.m_system, FMOD_DSP_TYPE_OSCILLATOR, &owner.m_oscillator) == FMOD_OK;
        m_ok = m_ok && FMOD_DSP_SetParameter(owner.m_oscillator, FMOD_DSP_OSCILLATOR_RATE, 440.0f) == FMOD_OK;
    }
    ~Engine() { close(); }
    bool ok() const { return m_ok; }
    void close() {
        if (owner.m_system) {
            FMOD_DSP_Release(owner.m_oscillator);
            FMOD_System_Close(owner.m_system);
            FMOD_System_Release(owner.m_system);
            owner.m_system = nullptr;
        }
    }

    SweepOwner owner;
    Clock::time_point initCalled;
    Clock::time_point initReturned;

private:
    bool m_ok = false;
};

SweepSettings sweepSettings(SweepMode mode) {
    SweepSettings s{};
    s.waveform = 0;
    s.level = 0.5f;
    s.sampleRate = 44100.0f;
    s.mode = static_cast<std::int32_t>(mode);
    s.cyclic = 1;
    s.freqFrom = 20.0f;
    s.freqTo = 20000.0f;
    s.duration = 10.0f;
    s.dipsEnabled = 0;
    s.dipLevel = 0.25f;
    s.dipSpacing = 1000.0f;
    s.dipWidth = 100.0f;
    s.stepByTime = 1;
    s.stepTime = 0.2f;
    s.stepFreq = 2000.0f;
    return s;
}

void waitForStart(const SweepWorker& worker) {
    while (worker.m_status.rate.load() == 0.0f) {
        std::this_thread::sleep_for(100us);
    }
}

// Loop passes per second: each pass makes exactly one update, and the start and the
// exit make one each.
void BM_LoopPassesPerSecond(benchmark::State& state) {
    Engine engine(FMOD_OUTPUTTYPE_NOSOUND);
    if (!engine.ok()) {
        state.SkipWithError("the engine did not open");
        return;
    }
    SweepSettings settings = sweepSettings(static_cast<SweepMode>(state.range(0)));
    settings.dipsEnabled = static_cast<std::int32_t>(state.range(1));
    engine.owner.m_settings = settings;
    double passes = 0.0;
    double seconds = 0.0;
    for (auto _ : state) {
        FMOD::testing::reset();
        const auto start = Clock::now();
        auto worker = std::make_unique<SweepWorker>(&engine.owner);
        std::this_thread::sleep_for(500ms);
        worker.reset();
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        passes += FMOD::testing::callCount(FMOD::testing::Call::SystemUpdate) - 2;
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }
    state.counters["passes_per_s"] = passes / seconds;
    state.counters["ns_per_pass"] = seconds * 1e9 / passes;
}
BENCHMARK(BM_LoopPassesPerSecond)
    ->ArgNames({"mode", "dips"})
    ->Args({static_cast<int>(SweepMode::Smooth), 0})
    ->Args({static_cast<int>(SweepMode::Smooth), 1})
    ->Args({static_cast<int>(SweepMode::Stepped), 0})
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

// From the destructor's call to its return.
void BM_DestructorTime(benchmark::State& state) {
    Engine engine(FMOD_OUTPUTTYPE_NOSOUND);
    if (!engine.ok()) {
        state.SkipWithError("the engine did not open");
        return;
    }
    engine.owner.m_settings = sweepSettings(static_cast<SweepMode>(state.range(0)));
    double worst = 0.0;
    for (auto _ : state) {
        auto worker = std::make_unique<SweepWorker>(&engine.owner);
        waitForStart(*worker);
        std::this_thread::sleep_for(5ms);
        const auto start = Clock::now();
        worker.reset();
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        worst = std::max(worst, elapsed);
        state.SetIterationTime(elapsed);
    }
    state.counters["worst_us"] = worst * 1e6;
}
BENCHMARK(BM_DestructorTime)
    ->ArgName("mode")
    ->Arg(static_cast<int>(SweepMode::Smooth))
    ->Arg(static_cast<int>(SweepMode::Constant))
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

// From the stop (the destructor's call) to the end of the pause ramp in the real-time
// WAV output, and from the start (the constructor's call) to the first sound. The
// writer mixes block k at its clock's start plus k blocks, and its clock starts inside
// init, so a file time maps to the wall clock from init's return, early by at most
// the time init took (reported as anchor_us).
void BM_StopToSilence(benchmark::State& state) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("quorvel_worker_bench_" + std::to_string(quorvel::testsupport::processId()) + ".wav"))
                                 .string();
    double stopToSilence = 0.0;
    double startToSound = 0.0;
    double worstStop = 0.0;
    double anchor = 0.0;
    int runs = 0;
    for (auto _ : state) {
        Engine engine(FMOD_OUTPUTTYPE_WAVWRITER, path);
        if (!engine.ok()) {
            state.SkipWithError("the WAV writer did not open");
            return;
        }
        engine.owner.m_settings = sweepSettings(static_cast<SweepMode>(state.range(0)));
        std::this_thread::sleep_for(50ms);
        const auto started = Clock::now();
        auto worker = std::make_unique<SweepWorker>(&engine.owner);
        std::this_thread::sleep_for(200ms);
        const auto stopped = Clock::now();
        worker.reset();
        std::this_thread::sleep_for(50ms);
        engine.close();

        std::string error;
        const auto wav = quorvel::testsupport::readWav(path, &error);
        if (!wav) {
            state.SkipWithError(error.c_str());
            return;
        }
        const std::vector<float> left = wav->channel(0);
        std::size_t first = 0;
        while (first < left.size() && std::fabs(left[first]) <= 1e-6f) {
            ++first;
        }
        std::size_t last = left.size();
        while (last > 0 && std::fabs(left[last - 1]) <= 1e-6f) {
            --last;
        }
        if (first >= last) {
            state.SkipWithError("the recording holds no tone");
            return;
        }
        const auto wallOf = [&](std::size_t frame) {
            return engine.initReturned + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(static_cast<double>(frame) / kMixRate));
        };
        const double toSilence = std::chrono::duration<double>(wallOf(last) - stopped).count();
        const double toSound = std::chrono::duration<double>(wallOf(first) - started).count();
        stopToSilence += toSilence;
        startToSound += toSound;
        worstStop = std::max(worstStop, toSilence);
        anchor = std::max(anchor, std::chrono::duration<double>(engine.initReturned - engine.initCalled).count());
        ++runs;
        state.SetIterationTime(toSilence);
    }
    std::remove(path.c_str());
    state.counters["stop_to_silence_ms"] = stopToSilence / runs * 1e3;
    state.counters["worst_stop_to_silence_ms"] = worstStop * 1e3;
    state.counters["start_to_sound_ms"] = startToSound / runs * 1e3;
    state.counters["block_ms"] = kBlockFrames * 1e3 / kMixRate;
    state.counters["anchor_us"] = anchor * 1e6;
}
BENCHMARK(BM_StopToSilence)
    ->ArgName("mode")
    ->Arg(static_cast<int>(SweepMode::Smooth))
    ->Arg(static_cast<int>(SweepMode::Constant))
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
