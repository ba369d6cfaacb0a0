// The cost of one schedule evaluation, the worker's arithmetic on every pass of its
// loop, for each mode and variant.
#include "sweep/SweepSchedule.h"

#include <benchmark/benchmark.h>

namespace {

using quorvel::SweepMode;
using quorvel::SweepSettings;

SweepSettings settingsFor(SweepMode mode, bool dips, bool byTime)
{
    SweepSettings s{};
    s.level = 0.5f;
    s.sampleRate = 44100.0f;
    s.mode = static_cast<std::int32_t>(mode);
    s.cyclic = 1;
    s.freqFrom = 20.0f;
    s.freqTo = 20000.0f;
    s.duration = 10.0f;
    s.dipsEnabled = dips ? 1 : 0;
    s.dipLevel = 0.25f;
    s.dipSpacing = 1000.0f;
    s.dipWidth = 100.0f;
    s.stepByTime = byTime ? 1 : 0;
    s.stepTime = 0.2f;
    s.stepFreq = 500.0f;
    return s;
}

void runSchedule(benchmark::State& state, const SweepSettings& settings)
{
    // Times advance as a worker's clock would, by a few microseconds per pass.
    double t = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(settings);
        const quorvel::SweepPoint p = quorvel::evaluateSweep(settings, t);
        benchmark::DoNotOptimize(p);
        t += 3.7e-6;
        if (t > 100.0) t = 0.0;
    }
}

void BM_Smooth(benchmark::State& state)
{
    runSchedule(state, settingsFor(SweepMode::Smooth, false, true));
}

void BM_SmoothWithDips(benchmark::State& state)
{
    runSchedule(state, settingsFor(SweepMode::Smooth, true, true));
}

void BM_SteppedByTime(benchmark::State& state)
{
    runSchedule(state, settingsFor(SweepMode::Stepped, false, true));
}

void BM_SteppedByFrequency(benchmark::State& state)
{
    runSchedule(state, settingsFor(SweepMode::Stepped, false, false));
}

void BM_Logarithmic(benchmark::State& state)
{
    runSchedule(state, settingsFor(SweepMode::Logarithmic, false, true));
}

void BM_LogarithmicWithDips(benchmark::State& state)
{
    runSchedule(state, settingsFor(SweepMode::Logarithmic, true, true));
}

// Third-octave steps from 20 Hz to 20 kHz, 200 ms each: the band range is found afresh
// on every call.
void BM_Bands(benchmark::State& state)
{
    runSchedule(state, settingsFor(SweepMode::Bands, false, true));
}

BENCHMARK(BM_Smooth);
BENCHMARK(BM_SmoothWithDips);
BENCHMARK(BM_SteppedByTime);
BENCHMARK(BM_SteppedByFrequency);
BENCHMARK(BM_Logarithmic);
BENCHMARK(BM_LogarithmicWithDips);
BENCHMARK(BM_Bands);

}  // namespace

BENCHMARK_MAIN();
