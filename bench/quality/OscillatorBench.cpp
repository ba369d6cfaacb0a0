// The oscillator kernel alone: CPU time to render one second of mono audio at
// 48000 Hz in blocks of 512 frames, for each waveform at several rates, with the
// rate held and with the rate gliding across each block.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/dsp/Oscillator.h"

namespace {

using quorvel::engine::Oscillator;
using quorvel::engine::OscillatorType;

constexpr int kRate = 48000;
constexpr int kBlock = 512;

void renderSecond(benchmark::State& state, bool glide) {
    Oscillator osc;
    osc.prepare(kRate);
    osc.setType(static_cast<OscillatorType>(state.range(0)));
    const double rate = static_cast<double>(state.range(1)) / 100.0;
    std::vector<float> buf(kBlock);
    for (auto _ : state) {
        for (int i = 0; i < kRate; i += kBlock) {
            osc.render(buf.data(), kBlock, rate, glide ? rate * 1.0005 : rate);
            benchmark::DoNotOptimize(buf.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetLabel("per second of audio");
}

void BM_Held(benchmark::State& state) { renderSecond(state, false); }
void BM_Glide(benchmark::State& state) { renderSecond(state, true); }

void args(benchmark::internal::Benchmark* b) {
    for (int type : {0, 1, 2, 4, 5, 6, 7})
        for (int centiHz : {100, 2013, 10037, 100037, 500370, 1500370, 2200000}) b->Args({type, centiHz});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Held)->Apply(args);
BENCHMARK(BM_Glide)->Apply(args);

}  // namespace

BENCHMARK_MAIN();
