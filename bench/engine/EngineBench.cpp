// The engine's costs: rendering one second of audio per waveform, through the
// offline writer (mixer and file) and through the mixer alone, and one pass of
// the sweep worker's calls (setParameter, setVolume, update) while a real-time
// output mixes.

#include <benchmark/benchmark.h>

#include "engine/AudioEngine.h"
#include "engine/dsp/Mixer.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 256;
constexpr int kBlocksPerSecond = (kRate + kBlock - 1) / kBlock;

const char* typeName(int type) {
    switch (type) {
    case 0: return "sine";
    case 1: return "square";
    case 2: return "sawtooth";
    case 4: return "triangle";
    case 5: return "noise";
    case 6: return "pink noise";
    case 7: return "brown noise";
    }
    return "?";
}

// One second of one channel through System::update and the offline writer (into
// /dev/null). Arguments: the waveform, and 1 to sweep the rate at every block.
void BM_RenderSecondOffline(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0));
    const bool sweep = state.range(1) != 0;
    FMOD::System* system = nullptr;
    FMOD::DSP* dsp = nullptr;
    FMOD::Channel* channel = nullptr;
    FMOD_System_Create(&system);
    system->setOutput(FMOD_OUTPUTTYPE_WAVWRITER_NRT);
    system->setSoftwareFormat(kRate);
    system->setDSPBufferSize(kBlock, 2);
    if (system->init(32, FMOD_INIT_NORMAL, const_cast<char*>("/dev/null")) != FMOD_OK ||
        system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &dsp) != FMOD_OK) {
        state.SkipWithError("engine did not open");
        FMOD_System_Release(system);
        return;
    }
    dsp->setParameter(FMOD_DSP_OSCILLATOR_TYPE, static_cast<float>(type));
    dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, 440.0f);
    system->playDSP(FMOD_CHANNEL_REUSE, dsp, false, &channel);
    channel->setVolume(0.8f);
    system->update();
    float rate = 20.0f;
    for (auto _ : state) {
        for (int i = 0; i < kBlocksPerSecond; ++i) {
            if (sweep) {
                rate = rate > 20000.0f ? 20.0f : rate * 1.01f;
                dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, rate);
            }
            system->update();
        }
    }
    state.SetLabel(std::string(typeName(type)) + (sweep ? " sweep" : " steady") + ", time per second of audio");
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    FMOD_System_Release(system);
}
BENCHMARK(BM_RenderSecondOffline)
    ->ArgsProduct({{0, 1, 2, 4, 5, 6, 7}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// One second through the mixer alone, no file: the cost on the audio thread.
void BM_MixSecond(benchmark::State& state) {
    using namespace quorvel::engine;
    const int type = static_cast<int>(state.range(0));
    Mixer mixer;
    mixer.prepare(kRate, 32, kBlock);
    MixerSource source;
    if (!source.oscillator.prepare(kRate)) {
        state.SkipWithError("oscillator did not prepare");
        return;
    }
    MixSet& set = mixer.pendingSet();
    set.channels[0].source = &source;
    set.channels[0].rate = 440.0;
    set.channels[0].type = type;
    set.channels[0].volume = 0.8f;
    set.channels[0].playing = true;
    mixer.publish();
    std::vector<float> out(2 * kBlock);
    for (auto _ : state) {
        for (int i = 0; i < kBlocksPerSecond; ++i) {
            mixer.mix(out.data(), kBlock);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(std::string(typeName(type)) + ", time per second of audio");
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixSecond)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(5)->Arg(6)->Arg(7)->Unit(benchmark::kMicrosecond);

// One pass of the sweep worker's engine calls against the no-sound output, whose
// thread mixes meanwhile.
void BM_WorkerPass(benchmark::State& state) {
    FMOD::System* system = nullptr;
    FMOD::DSP* dsp = nullptr;
    FMOD::Channel* channel = nullptr;
    FMOD_System_Create(&system);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
    if (system->init(32, FMOD_INIT_NORMAL, nullptr) != FMOD_OK ||
        system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &dsp) != FMOD_OK) {
        state.SkipWithError("engine did not open");
        FMOD_System_Release(system);
        return;
    }
    system->playDSP(FMOD_CHANNEL_REUSE, dsp, false, &channel);
    system->update();
    float rate = 100.0f;
    int pass = 0;
    for (auto _ : state) {
        rate = rate > 20000.0f ? 100.0f : rate + 0.01f;
        dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, rate);
        channel->setVolume((++pass & 1024) ? 0.3f : 0.9f);
        system->update();
    }
    state.SetLabel("setParameter + setVolume + update");
    FMOD_System_Release(system);
}
BENCHMARK(BM_WorkerPass);

}  // namespace
