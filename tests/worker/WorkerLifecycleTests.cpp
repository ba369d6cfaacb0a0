// The worker's life against the real engine: the start sequence, the Constant-mode
// wait, the end of a one-shot sweep, the stop, the channel carried over, and the
// failure paths.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <ostream>
#include <system_error>
#include <thread>
#include <vector>

#include "ToneMeasure.h"
#include "WorkerFixture.h"
#include "engine/EngineTesting.h"
#include "sweep/SweepWorker.h"

#if defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace quorvel::workertest {
namespace {

using namespace std::chrono_literals;
using FMOD::testing::Call;
using FMOD::testing::callCount;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kSmooth = static_cast<std::int32_t>(SweepMode::Smooth);
constexpr std::int32_t kStepped = static_cast<std::int32_t>(SweepMode::Stepped);
constexpr std::int32_t kConstant = static_cast<std::int32_t>(SweepMode::Constant);

// "Promptly": the thread has seen its stop event. Far below the destructor's polite
// wait of 5000 ms, far above any scheduling delay of a busy two-core machine.
constexpr auto kPromptStop = 1000ms;

bool startSequenceDone(const SweepWorker& worker) {
    return worker.m_status.rate.load() != 0.0f;
}

bool channelPaused(FMOD::Channel* channel) {
    bool paused = false;
    EXPECT_EQ(FMOD_Channel_GetPaused(channel, &paused), FMOD_OK);
    return paused;
}

float oscillatorRate(FMOD::DSP* oscillator) {
    float rate = -1.0f;
    EXPECT_EQ(FMOD_DSP_GetParameter(oscillator, FMOD_DSP_OSCILLATOR_RATE, &rate), FMOD_OK);
    return rate;
}

// Deletes the worker and returns how long its destructor took.
std::chrono::milliseconds stop(std::unique_ptr<SweepWorker>& worker) {
    const auto start = Clock::now();
    worker.reset();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

TEST_F(WorkerTest, StatusReadsAllZeroUntilTheStartSequenceRuns) {
    openEngine(FMOD_OUTPUTTYPE_NOSOUND);
    owner.m_settings = baseSettings();
    owner.m_settings.waveform = 3;
    owner.m_settings.mode = kConstant;
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    SweepWorkerTestHooks hooks;
    hooks.atThreadStart = [released] { released.wait(); };

    auto worker = std::make_unique<SweepWorker>(&owner, hooks);
    const SweepStatus before = worker->m_status;
    EXPECT_EQ(before.waveform.load(), 0);
    EXPECT_EQ(before.volumePercent.load(), 0.0f);
    EXPECT_EQ(before.channelFrequency.load(), 0.0f);
    EXPECT_EQ(before.channelPan.load(), 0.0f);
    EXPECT_EQ(before.rate.load(), 0.0f);
    EXPECT_FALSE(worker->threadEnded());
    EXPECT_EQ(callCount(Call::SystemPlayDSP), 0) << "the constructor must not run the start sequence itself";

    go.set_value();
    ASSERT_TRUE(waitUntil([&] { return startSequenceDone(*worker); }));
    EXPECT_EQ(worker->m_status.waveform.load(), 3);
    EXPECT_NE(worker->m_threadId, 0xFFFFFFFFu);
}

TEST_F(WorkerTest, ConstantModeHoldsTheStartFrequencyUntilDeleted) {
    openEngine(FMOD_OUTPUTTYPE_WAVWRITER);
    SweepSettings settings = baseSettings();
    settings.mode = kConstant;
    settings.freqFrom = 1234.5f;
    settings.freqTo = 5000.0f;
    settings.level = 0.6f;
    settings.duration = 0.0f;  // would end a one-shot sweep at once; Constant ignores it
    owner.m_settings = settings;

    auto worker = std::make_unique<SweepWorker>(&owner);
    owner.m_settings.freqFrom = 999.0f;  // a later change in the owner does not reach the worker
    ASSERT_TRUE(waitUntil([&] { return startSequenceDone(*worker); }));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(worker->threadEnded()) << "a Constant sweep never ends by itself";
    const SweepStatus shown = worker->m_status;

    EXPECT_LT(stop(worker), kPromptStop);

    // The thread blocked in its wait instead of looping: only the start's update and
    // the exit's.
    EXPECT_EQ(callCount(Call::SystemUpdate), 2);
    EXPECT_EQ(shown.waveform.load(), 0);
    EXPECT_EQ(shown.rate.load(), 1234.5f);
    float volume = -1.0f;
    float frequency = -1.0f;
    float pan = -2.0f;
    ASSERT_EQ(FMOD_Channel_GetVolume(owner.m_channel, &volume), FMOD_OK);
    ASSERT_EQ(FMOD_Channel_GetFrequency(owner.m_channel, &frequency), FMOD_OK);
    ASSERT_EQ(FMOD_Channel_GetPan(owner.m_channel, &pan), FMOD_OK);
    EXPECT_EQ(shown.volumePercent.load(), volume * 100.0f);
    EXPECT_EQ(volume, 0.6f);
    EXPECT_EQ(shown.channelFrequency.load(), frequency);
    EXPECT_EQ(frequency, static_cast<float>(kMixRate));
    EXPECT_EQ(shown.channelPan.load(), pan);
    EXPECT_TRUE(channelPaused(owner.m_channel));
    EXPECT_EQ(oscillatorRate(owner.m_oscillator), 1234.5f);

    const WavData wav = recording();
    const std::vector<float> left = wav.channel(0);
    const std::optional<double> onset = firstSoundTime(left, kMixRate, 1e-3f);
    const std::optional<double> end = lastSoundTime(left, kMixRate, 1e-3f);
    ASSERT_TRUE(onset && end);
    EXPECT_GT(*end - *onset, 0.29);
    // Away from the first blocks (which glide from the oscillator's previous rate)
    // and from the pause ramp at the end, the tone is steady.
    const auto reading = frequencyBetween(risingZeroCrossings(left), kMixRate, *onset + 0.02, *end - 0.02);
    ASSERT_TRUE(reading);
    EXPECT_NEAR(reading->frequency, 1234.5, 0.05);
    EXPECT_NEAR(peakBetween(left, kMixRate, *onset + 0.02, *end - 0.02), 0.6f, 0.01f);
}

struct EndCase {
    const char* name;
    std::int32_t mode;
    std::int32_t stepByTime;
    float duration;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class OneShotEnd : public WorkerTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(OneShotEnd, EndsAtTheFirstPassWithTheChannelPaused) {
    openEngine(FMOD_OUTPUTTYPE_NOSOUND);
    owner.m_settings = baseSettings();
    owner.m_settings.mode = GetParam().mode;
    owner.m_settings.stepByTime = GetParam().stepByTime;
    owner.m_settings.duration = GetParam().duration;

    auto worker = std::make_unique<SweepWorker>(&owner);
    ASSERT_TRUE(waitUntil([&] { return worker->threadEnded(); })) << "a one-shot sweep that has run its time ends by itself";
    EXPECT_EQ(worker->m_thread.exitCode(), 0u);

    ASSERT_NE(owner.m_channel, nullptr);
    EXPECT_TRUE(channelPaused(owner.m_channel));
    EXPECT_EQ(callCount(Call::SystemPlayDSP), 1);
    EXPECT_EQ(callCount(Call::ChannelSetPaused), 2) << "unpaused at the start, paused on the way out";
    // No pass applied anything: the type and the two start rates only, and the
    // start's and the exit's update.
    EXPECT_EQ(callCount(Call::DSPSetParameter), 3);
    EXPECT_EQ(callCount(Call::ChannelSetVolume), 1);
    EXPECT_EQ(callCount(Call::SystemUpdate), 2);
    EXPECT_EQ(worker->m_status.rate.load(), owner.m_settings.freqFrom);
    EXPECT_LT(stop(worker), kPromptStop);
}

INSTANTIATE_TEST_SUITE_P(Worker, OneShotEnd,
                         ::testing::Values(EndCase{"SmoothZeroDuration", kSmooth, 1, 0.0f},
                                           EndCase{"SteppedByTimeZeroDuration", kStepped, 1, 0.0f},
                                           EndCase{"SteppedByFrequencyNegativeDuration", kStepped, 0, -1.0f},
                                           EndCase{"UnknownModeZeroDuration", 7, 1, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkerTest, CyclicSweepRunsUntilDeletedAndStopsAtTheNextPoll) {
    openEngine(FMOD_OUTPUTTYPE_NOSOUND);
    SweepSettings settings = baseSettings();
    settings.cyclic = 1;
    settings.duration = 0.05f;  // six whole periods pass while the test waits
    owner.m_settings = settings;

    auto worker = std::make_unique<SweepWorker>(&owner);
    ASSERT_TRUE(waitUntil([&] { return startSequenceDone(*worker); }));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(worker->threadEnded());
    const float rate = worker->m_status.rate.load();
    EXPECT_GE(rate, settings.freqFrom);
    EXPECT_LT(rate, settings.freqTo);

    EXPECT_LT(stop(worker), kPromptStop);
    EXPECT_TRUE(channelPaused(owner.m_channel));
    EXPECT_GT(callCount(Call::SystemUpdate), 3) << "the loop calls update on every pass";
    EXPECT_EQ(callCount(Call::DSPSetParameter), callCount(Call::ChannelSetVolume) + 2)
        << "each pass sets one rate and one volume";
}

TEST_F(WorkerTest, UnknownModeAppliesNothingButKeepsPolling) {
    openEngine(FMOD_OUTPUTTYPE_NOSOUND);
    owner.m_settings = baseSettings();
    owner.m_settings.mode = 7;
    owner.m_settings.cyclic = 1;

    auto worker = std::make_unique<SweepWorker>(&owner);
    ASSERT_TRUE(waitUntil([&] { return startSequenceDone(*worker); }));
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(worker->threadEnded());
    const SweepStatus shown = worker->m_status;
    EXPECT_LT(stop(worker), kPromptStop);

    EXPECT_GT(callCount(Call::SystemUpdate), 3);
    EXPECT_EQ(callCount(Call::DSPSetParameter), 3);
    EXPECT_EQ(callCount(Call::ChannelSetVolume), 1);
    EXPECT_EQ(shown.rate.load(), owner.m_settings.freqFrom);
    EXPECT_EQ(oscillatorRate(owner.m_oscillator), owner.m_settings.freqFrom);
}

TEST_F(WorkerTest, SecondSweepPlaysOnTheChannelTheFirstLeftPaused) {
    openEngine(FMOD_OUTPUTTYPE_WAVWRITER);
    SweepSettings settings = baseSettings();
    settings.mode = kConstant;
    settings.freqFrom = 500.0f;
    owner.m_settings = settings;

    auto first = std::make_unique<SweepWorker>(&owner);
    ASSERT_TRUE(waitUntil([&] { return startSequenceDone(*first); }));
    std::this_thread::sleep_for(200ms);
    stop(first);
    FMOD::Channel* const channel = owner.m_channel;
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(channelPaused(channel));

    std::this_thread::sleep_for(100ms);  // a stretch of silence between the two tones
    settings.freqFrom = 1500.0f;
    owner.m_settings = settings;
    auto second = std::make_unique<SweepWorker>(&owner);
    ASSERT_TRUE(waitUntil([&] { return startSequenceDone(*second); }));
    std::this_thread::sleep_for(200ms);
    stop(second);

    EXPECT_EQ(owner.m_channel, channel);
    EXPECT_EQ(callCount(Call::SystemPlayDSP), 2);
    EXPECT_TRUE(channelPaused(channel));

    const WavData wav = recording();
    const std::vector<float> left = wav.channel(0);
    const std::optional<double> onset = firstSoundTime(left, kMixRate, 1e-3f);
    const std::optional<double> end = lastSoundTime(left, kMixRate, 1e-3f);
    ASSERT_TRUE(onset && end);
    const std::vector<double> crossings = risingZeroCrossings(left);
    const auto firstTone = frequencyBetween(crossings, kMixRate, *onset + 0.02, *onset + 0.15);
    const auto secondTone = frequencyBetween(crossings, kMixRate, *end - 0.15, *end - 0.02);
    ASSERT_TRUE(firstTone && secondTone);
    EXPECT_NEAR(firstTone->frequency, 500.0, 0.05);
    EXPECT_NEAR(secondTone->frequency, 1500.0, 0.05);
    // The channel was silent between the sweeps: some 10 ms window in between holds
    // nothing at all.
    bool silentGap = false;
    for (double t = *onset + 0.15; t + 0.01 < *end - 0.15 && !silentGap; t += 0.005) {
        silentGap = peakBetween(left, kMixRate, t, t + 0.01) == 0.0f;
    }
    EXPECT_TRUE(silentGap);
}

TEST_F(WorkerTest, WaveformIndexSelectsTheOscillatorType) {
    openEngine(FMOD_OUTPUTTYPE_NOSOUND);
    // Each type differs from the one before, so every read-back shows a new setting.
    const struct {
        std::int32_t waveform;
        float type;
    } cases[] = {{4, 5.0f}, {0, 0.0f}, {1, 1.0f}, {2, 2.0f}, {3, 4.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waveform);
        owner.m_settings = baseSettings();
        owner.m_settings.waveform = c.waveform;
        owner.m_settings.duration = 0.0f;
        auto worker = std::make_unique<SweepWorker>(&owner);
        ASSERT_TRUE(waitUntil([&] { return worker->threadEnded(); }));
        EXPECT_EQ(worker->m_status.waveform.load(), c.waveform);
        float type = -1.0f;
        ASSERT_EQ(FMOD_DSP_GetParameter(owner.m_oscillator, FMOD_DSP_OSCILLATOR_TYPE, &type), FMOD_OK);
        EXPECT_EQ(type, c.type);
    }
}

TEST_F(WorkerTest, WaveformOutsideTheListStartsNothing) {
    for (const std::int32_t waveform : {-1, 7, 1000}) {
        SCOPED_TRACE(waveform);
        owner = SweepOwner{};
        openEngine(FMOD_OUTPUTTYPE_NOSOUND);
        owner.m_settings = baseSettings();
        owner.m_settings.waveform = waveform;
        owner.m_settings.duration = 0.0f;

        auto worker = std::make_unique<SweepWorker>(&owner);
        ASSERT_TRUE(waitUntil([&] { return worker->threadEnded(); }));
        // Before the first sweep the owner holds no channel, so nothing plays and the
        // getters have nothing to read.
        EXPECT_EQ(callCount(Call::SystemPlayDSP), 0);
        EXPECT_EQ(owner.m_channel, nullptr);
        const SweepStatus& shown = worker->m_status;
        EXPECT_EQ(shown.waveform.load(), waveform);
        EXPECT_EQ(shown.volumePercent.load(), 0.0f);
        EXPECT_EQ(shown.channelFrequency.load(), 0.0f);
        EXPECT_EQ(shown.channelPan.load(), 0.0f);
        EXPECT_EQ(shown.rate.load(), owner.m_settings.freqFrom);
        worker.reset();
        closeEngine();
    }
}

TEST_F(WorkerTest, PanIsAppliedAndShownAsTheEngineHoldsIt) {
    openEngine(FMOD_OUTPUTTYPE_NOSOUND);
    const struct {
        float pan;
        float shown;
    } cases[] = {{-1.0f, -1.0f}, {-0.5f, -0.5f}, {0.25f, 0.25f}, {1.0f, 1.0f}, {0.0f, 0.0f},
                 {2.0f, 1.0f},   {-3.0f, -1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pan);
        owner.m_settings = baseSettings();
        owner.m_settings.pan = c.pan;
        owner.m_settings.duration = 0.0f;
        auto worker = std::make_unique<SweepWorker>(&owner);
        ASSERT_TRUE(waitUntil([&] { return worker->threadEnded(); }));
        EXPECT_EQ(worker->m_status.channelPan.load(), c.shown);
        float pan = 2.0f;
        ASSERT_EQ(FMOD_Channel_GetPan(owner.m_channel, &pan), FMOD_OK);
        EXPECT_EQ(pan, c.shown);
    }
    // A pan that is not a number is refused, and the channel keeps the pan that
    // playing gave it: the centre. The display shows that one.
    owner.m_settings.pan = std::numeric_limits<float>::quiet_NaN();
    auto worker = std::make_unique<SweepWorker>(&owner);
    ASSERT_TRUE(waitUntil([&] { return worker->threadEnded(); }));
    float pan = 2.0f;
    ASSERT_EQ(FMOD_Channel_GetPan(owner.m_channel, &pan), FMOD_OK);
    EXPECT_EQ(pan, 0.0f);
    EXPECT_EQ(worker->m_status.channelPan.load(), pan);
}

TEST_F(WorkerTest, DisplayKeepsTheLastValueTheEngineAccepted) {
    openEngine(FMOD_OUTPUTTYPE_NOSOUND);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        void (*adjust)(SweepSettings&, float nan);
        bool endsByItself;
    };
    const Case cases[] = {
        // 0 ÷ 0 on every pass: the schedule yields a rate that is not a number.
        {"SteppedCyclicZeroDuration",
         [](SweepSettings& s, float) {
             s.mode = kStepped;
             s.cyclic = 1;
             s.duration = 0.0f;
         },
         false},
        // A start frequency the engine refuses: the oscillator keeps its rate.
        {"NegativeStartFrequency",
         [](SweepSettings& s, float) {
             s.mode = kConstant;
             s.freqFrom = -20.0f;
         },
         false},
        // The sweep runs beyond the engine's range before it ends.
        {"EndAboveTheEngineRange",
         [](SweepSettings& s, float) {
             s.freqFrom = 21000.0f;
             s.freqTo = 23000.0f;
             s.duration = 0.2f;
         },
         true},
        // A level that is not a number: every volume is refused.
        {"LevelNotANumber",
         [](SweepSettings& s, float nan) {
             s.level = nan;
             s.cyclic = 1;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner.m_settings = baseSettings();
        c.adjust(owner.m_settings, nan);
        // The status as the thread leaves it, taken on its way out: by then no pass
        // changes it any more.
        std::atomic<SweepWorker*> running{nullptr};
        SweepStatus shown;
        SweepWorkerTestHooks hooks;
        hooks.beforeExit = [&] {
            if (SweepWorker* w = running.load()) {
                shown = w->m_status;
            }
        };
        auto worker = std::make_unique<SweepWorker>(&owner, hooks);
        running = worker.get();
        if (c.endsByItself) {
            ASSERT_TRUE(waitUntil([&] { return worker->threadEnded(); }));
        } else {
            ASSERT_TRUE(waitUntil([&] { return startSequenceDone(*worker); }));
            std::this_thread::sleep_for(50ms);
        }
        worker.reset();
        ASSERT_NE(shown.rate.load(), 0.0f) << "the exit hook did not see the worker";
        EXPECT_TRUE(std::isfinite(shown.rate.load()));
        EXPECT_TRUE(std::isfinite(shown.volumePercent.load()));
        EXPECT_EQ(shown.rate.load(), oscillatorRate(owner.m_oscillator));
        float volume = -1.0f;
        ASSERT_EQ(FMOD_Channel_GetVolume(owner.m_channel, &volume), FMOD_OK);
        EXPECT_EQ(shown.volumePercent.load(), volume * 100.0f);
    }
}

#if defined(__linux__)
TEST_F(WorkerTest, ThreadRunsAtTheOwnersNormalPriority) {
    // Lowered, the busy loop lost the processor to any other program and the sweep
    // became a staircase; raised, it would compete with the audio callback.
    openEngine(FMOD_OUTPUTTYPE_NOSOUND);
    owner.m_settings = baseSettings();
    owner.m_settings.mode = kConstant;
    errno = 0;
    const int ownNice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    ASSERT_EQ(errno, 0);
    std::atomic<int> workerNice{-100};
    std::atomic<int> workerPolicy{-1};
    SweepWorkerTestHooks hooks;
    hooks.atThreadStart = [&] {
        workerPolicy = sched_getscheduler(0);
        workerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    };
    auto worker = std::make_unique<SweepWorker>(&owner, hooks);
    ASSERT_TRUE(waitUntil([&] { return startSequenceDone(*worker); }));
    worker.reset();
    EXPECT_EQ(workerNice.load(), ownNice);
    EXPECT_EQ(workerPolicy.load(), SCHED_OTHER) << "the normal class, neither idle nor real-time";
}
#endif

TEST_F(WorkerTest, StopOutlastsItsTimeOutUntilASlowThreadHasEnded) {
    openEngine(FMOD_OUTPUTTYPE_NOSOUND);
    owner.m_settings = baseSettings();
    owner.m_settings.cyclic = 1;
    std::atomic<bool> exitDone{false};
    SweepWorkerTestHooks hooks;
    hooks.stopTimeout = 50ms;
    hooks.beforeExit = [&] {
        std::this_thread::sleep_for(400ms);  // slow on purpose, past the time-out
        exitDone = true;
    };
    auto worker = std::make_unique<SweepWorker>(&owner, hooks);
    ASSERT_TRUE(waitUntil([&] { return startSequenceDone(*worker); }));

    const auto took = stop(worker);
    EXPECT_TRUE(exitDone.load()) << "the destructor returned while the thread was still running";
    EXPECT_GE(took, 400ms);
    // The thread finished its exit, the pause included, before the owner got control
    // back; the owner may now close the engine (TearDown does) with no thread on it.
    EXPECT_EQ(callCount(Call::ChannelSetPaused), 2);
    EXPECT_TRUE(channelPaused(owner.m_channel));
}

TEST_F(WorkerTest, ThreadThatCannotStartLeavesTheOwnerIdle) {
    openEngine(FMOD_OUTPUTTYPE_NOSOUND);
    owner.m_settings = baseSettings();
    SweepWorkerTestHooks hooks;
    hooks.beforeThreadStart = [] {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread start");
    };
    std::unique_ptr<SweepWorker> worker;
    EXPECT_THROW(worker = std::make_unique<SweepWorker>(&owner, hooks), std::system_error);
    EXPECT_EQ(worker, nullptr);
    EXPECT_EQ(owner.m_channel, nullptr);
    for (const Call call : {Call::SystemPlayDSP, Call::ChannelSetVolume, Call::ChannelSetPaused,
                            Call::DSPSetParameter, Call::SystemUpdate}) {
        EXPECT_EQ(callCount(call), 0) << static_cast<int>(call);
    }

    // The owner can start the next sweep as if nothing had happened.
    owner.m_settings.duration = 0.0f;
    worker = std::make_unique<SweepWorker>(&owner);
    ASSERT_TRUE(waitUntil([&] { return worker->threadEnded(); }));
    EXPECT_NE(owner.m_channel, nullptr);
}

}  // namespace
}  // namespace quorvel::workertest
