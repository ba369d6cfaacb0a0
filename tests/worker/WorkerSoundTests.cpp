// What the worker makes the engine play, recorded in real time by the WAV writer and
// measured: a smooth sweep follows the schedule, a stepped sweep changes its rate at
// the step edges, the pan puts the tone on its side, and dips alternate the volume.
//
// How closely the recording can follow the worker's clock, in mix blocks B (256
// frames at 48 kHz, 5.3 ms):
// - Sweep time 0 is taken just before the start's update, which also unpauses the
//   channel. The mixer picks that set up with its next block, so the onset found in
//   the file lies 0 to 1 B after sweep time 0.
// - A rate published during one block is reached at the end of the next one, which
//   glides to it from the previous rate: the recorded rate lags the schedule by up to
//   1 B, plus up to 1 B while the writer's thread catches up after a late wake-up.
// So, measured from the onset, the recorded rate runs between 1 B ahead and 2 B behind
// the schedule; the checks allow one more B of margin on the late side. Within that
// lag the shape must match closely: the zero-crossing reading over a window is exact
// at the window's midpoint for a linear sweep and to about 0.01 Hz for a steady tone.
//
// On a loaded machine (two cores, both kept busy by other programs) the worker and the
// writer's thread run at normal priority and share the processors fairly, so either may
// be held off for a time slice now and then: the heard rate then holds and catches up.
// The median lag and most readings keep the bounds above; no reading may stray by more
// than kMaxPreemption, beyond which the sweep is a staircase.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ToneMeasure.h"
#include "WorkerFixture.h"
#include "sweep/SweepSchedule.h"
#include "sweep/SweepWorker.h"

namespace quorvel::workertest {
namespace {

using namespace std::chrono_literals;

constexpr double kEarliestLag = -kBlockSeconds;
constexpr double kLatestLag = 3.0 * kBlockSeconds;
constexpr double kMaxPreemption = 0.020;  // s

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class WorkerSoundTest : public WorkerTest {
protected:
    // Runs one one-shot sweep to its end and returns the left channel recorded.
    std::vector<float> recordOneShot(const SweepSettings& settings) {
        openEngine(FMOD_OUTPUTTYPE_WAVWRITER);
        owner.m_settings = settings;
        auto worker = std::make_unique<SweepWorker>(&owner);
        const auto limit = std::chrono::milliseconds(static_cast<int>(settings.duration * 1000.0f) + 3000);
        EXPECT_TRUE(waitUntil([&] { return worker->threadEnded(); }, limit));
        worker.reset();
        return recording().channel(0);
    }
};

TEST_F(WorkerSoundTest, SmoothSweepFollowsTheSchedule) {
    SweepSettings settings = baseSettings();
    settings.freqFrom = 200.0f;
    settings.freqTo = 4000.0f;
    settings.duration = 2.0f;
    const double slope = (settings.freqTo - settings.freqFrom) / settings.duration;  // Hz per second

    const std::vector<float> left = recordOneShot(settings);
    const auto onset = firstSoundTime(left, kMixRate, 1e-4f);
    const auto end = lastSoundTime(left, kMixRate, 1e-4f);
    ASSERT_TRUE(onset && end);
    // The sweep ends when its time has run out, give or take the block bounds, the
    // pause ramp (under 2 ms) and a worker held off at the very end.
    EXPECT_NEAR(*end - *onset, settings.duration, 3.0 * kBlockSeconds + 0.002 + kMaxPreemption);

    // Readings over 20 ms windows, from past the first blocks (which glide from the
    // oscillator's previous rate) to before the pause ramp.
    const std::vector<double> crossings = risingZeroCrossings(left);
    std::vector<double> times;
    std::vector<double> errors;  // recorded minus scheduled, Hz
    for (double t = *onset + 0.03; t + 0.02 < *end - 0.01; t += 0.02) {
        const auto reading = frequencyBetween(crossings, kMixRate, t, t + 0.02);
        ASSERT_TRUE(reading) << "no tone at " << t << " s";
        const SweepPoint point = evaluateSweep(settings, reading->time - *onset);
        ASSERT_FALSE(point.finished);
        times.push_back(reading->time);
        errors.push_back(reading->frequency - point.rate);
    }
    ASSERT_GT(times.size(), 90u);

    // On a linear sweep a lag in time is an offset in frequency.
    const double lag = -median(errors) / slope;
    RecordProperty("lag_ms", std::to_string(lag * 1000.0));
    EXPECT_GE(lag, kEarliestLag);
    EXPECT_LE(lag, kLatestLag);
    // Around that lag nine readings in ten lie within one block's worth of sweep (the
    // writer's jitter) plus the reading's own error, and every one within the longest
    // hold-off that is not yet a staircase.
    const double shapeTolerance = slope * kBlockSeconds + 0.5;
    const double strayTolerance = slope * kMaxPreemption + 0.5;
    std::size_t close = 0;
    for (std::size_t i = 0; i < errors.size(); ++i) {
        const double deviation = errors[i] + slope * lag;
        close += std::fabs(deviation) <= shapeTolerance ? 1 : 0;
        EXPECT_NEAR(deviation, 0.0, strayTolerance) << "at " << times[i] - *onset << " s into the sweep";
    }
    EXPECT_GE(close * 10, errors.size() * 9) << close << " of " << errors.size() << " readings within "
                                             << shapeTolerance << " Hz";
}

TEST_F(WorkerSoundTest, SteppedSweepChangesRateAtTheStepEdges) {
    SweepSettings settings = baseSettings();
    settings.mode = static_cast<std::int32_t>(SweepMode::Stepped);
    settings.stepByTime = 1;
    settings.freqFrom = 1000.0f;
    settings.freqTo = 3000.0f;
    settings.duration = 1.0f;
    settings.stepTime = 0.2f;
    const int steps = 5;

    const std::vector<float> left = recordOneShot(settings);
    const auto onset = firstSoundTime(left, kMixRate, 1e-4f);
    const auto end = lastSoundTime(left, kMixRate, 1e-4f);
    ASSERT_TRUE(onset && end);
    EXPECT_NEAR(*end - *onset, settings.duration, 3.0 * kBlockSeconds + 0.002 + kMaxPreemption);

    const std::vector<double> crossings = risingZeroCrossings(left);
    std::vector<double> rates;
    for (int k = 0; k < steps; ++k) {
        const double stepStart = k * static_cast<double>(settings.stepTime);
        rates.push_back(evaluateSweep(settings, stepStart + 0.1).rate);
        // Well inside the step, past an edge that came late, the tone is steady at the
        // step's rate.
        const auto reading = frequencyBetween(crossings, kMixRate, *onset + stepStart + 0.04,
                                              *onset + stepStart + settings.stepTime - 0.03);
        ASSERT_TRUE(reading) << "step " << k;
        EXPECT_NEAR(reading->frequency, rates.back(), 0.05) << "step " << k;
    }
    // Each edge: the first period that is closer to the new rate than to the old.
    std::vector<double> edgeLags;
    for (int k = 1; k < steps; ++k) {
        const double edge = k * static_cast<double>(settings.stepTime);
        const double middle = (rates[k - 1] + rates[k]) / 2.0;
        const auto from = std::lower_bound(crossings.begin(), crossings.end(), (*onset + edge - 0.05) * kMixRate);
        double found = -1.0;
        for (auto c = from; c + 1 != crossings.end() && *c < (*onset + edge + 0.05) * kMixRate; ++c) {
            if (kMixRate / (*(c + 1) - *c) > middle) {
                found = *c / kMixRate - *onset;
                break;
            }
        }
        ASSERT_GE(found, 0.0) << "no edge near " << edge << " s";
        RecordProperty("edge" + std::to_string(k) + "_lag_ms", std::to_string((found - edge) * 1000.0));
        // One period of the higher rate (under 1 ms) adds to the block bounds; a worker
        // held off at the edge moves it later, never earlier.
        EXPECT_GE(found - edge, kEarliestLag - 0.001) << "edge " << k;
        EXPECT_LE(found - edge, kLatestLag + 0.001 + kMaxPreemption) << "edge " << k;
        edgeLags.push_back(found - edge);
    }
    // Most edges are not held off: their median keeps the block bounds.
    EXPECT_LE(median(edgeLags), kLatestLag + 0.001);
}

TEST_F(WorkerSoundTest, PanPutsEachSweepOnItsSide) {
    openEngine(FMOD_OUTPUTTYPE_WAVWRITER);
    SweepSettings settings = baseSettings();
    settings.mode = static_cast<std::int32_t>(SweepMode::Constant);
    settings.level = 0.5f;
    for (const float pan : {-1.0f, 1.0f}) {
        settings.pan = pan;
        owner.m_settings = settings;
        auto worker = std::make_unique<SweepWorker>(&owner);
        ASSERT_TRUE(waitUntil([&] { return worker->m_status.rate.load() != 0.0f; }));
        std::this_thread::sleep_for(150ms);
        worker.reset();
        std::this_thread::sleep_for(50ms);
    }
    const WavData wav = recording();
    const std::vector<float> left = wav.channel(0);
    const std::vector<float> right = wav.channel(1);
    const auto leftOnset = firstSoundTime(left, kMixRate, 1e-4f);
    const auto leftEnd = lastSoundTime(left, kMixRate, 1e-4f);
    const auto rightOnset = firstSoundTime(right, kMixRate, 1e-4f);
    const auto rightEnd = lastSoundTime(right, kMixRate, 1e-4f);
    ASSERT_TRUE(leftOnset && leftEnd && rightOnset && rightEnd);
    EXPECT_LT(*leftEnd, *rightOnset) << "the left-only sweep came first and ended before the right-only one";
    EXPECT_GT(*leftEnd - *leftOnset, 0.14);
    EXPECT_GT(*rightEnd - *rightOnset, 0.14);
    // Full level on the chosen side; nothing at all on the other once the start ramp
    // (well under 5 ms) is over.
    EXPECT_NEAR(peakBetween(left, kMixRate, *leftOnset + 0.005, *leftEnd - 0.005), settings.level, 0.01);
    EXPECT_NEAR(peakBetween(right, kMixRate, *rightOnset + 0.005, *rightEnd - 0.005), settings.level, 0.01);
    EXPECT_EQ(peakBetween(right, kMixRate, *leftOnset + 0.005, *leftEnd), 0.0f);
    EXPECT_EQ(peakBetween(left, kMixRate, *rightOnset + 0.005, *rightEnd), 0.0f);
}

TEST_F(WorkerTest, DipsAlternateTheVolumeBetweenTheTwoLevels) {
    openEngine(FMOD_OUTPUTTYPE_NOSOUND);
    SweepSettings settings = baseSettings();
    settings.freqFrom = 100.0f;
    settings.freqTo = 10100.0f;
    settings.duration = 1.0f;  // 10 000 Hz per second
    settings.cyclic = 1;
    settings.dipsEnabled = 1;
    settings.dipSpacing = 1000.0f;
    settings.dipWidth = 200.0f;
    settings.level = 0.8f;
    settings.dipLevel = 0.2f;
    owner.m_settings = settings;
    const float full = settings.level * 100.0f;
    const float dip = settings.dipLevel * 100.0f;

    auto worker = std::make_unique<SweepWorker>(&owner);
    ASSERT_TRUE(waitUntil([&] { return worker->m_status.rate.load() != 0.0f; }));
    const float channelFrequency = worker->m_status.channelFrequency.load();
    const float channelPan = worker->m_status.channelPan.load();

    // The five fields may come from different passes, so a sample is judged against
    // its rate only when the rate hardly moved while it was taken and lies at least
    // 50 Hz (5 ms of sweep) from a window edge.
    int inDip = 0;
    int outside = 0;
    int mismatches = 0;
    int changes = 0;
    float previous = -1.0f;
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while ((inDip < 20 || outside < 20 || changes < 6) && std::chrono::steady_clock::now() < deadline) {
        const float rateBefore = worker->m_status.rate.load();
        const float volume = worker->m_status.volumePercent.load();
        const float rateAfter = worker->m_status.rate.load();
        EXPECT_TRUE(volume == full || volume == dip) << volume;
        EXPECT_EQ(worker->m_status.channelFrequency.load(), channelFrequency);
        EXPECT_EQ(worker->m_status.channelPan.load(), channelPan);
        if (previous >= 0.0f && volume != previous) {
            ++changes;
        }
        previous = volume;
        const double distance = std::fmod(static_cast<double>(rateBefore) + settings.dipWidth / 2.0, settings.dipSpacing);
        const bool nearEdge = std::min({distance, std::fabs(distance - settings.dipWidth), settings.dipSpacing - distance}) < 50.0;
        if (rateAfter >= rateBefore && rateAfter - rateBefore < 20.0f && !nearEdge) {
            const bool expectDip = distance < settings.dipWidth;
            (expectDip ? inDip : outside)++;
            if (volume != (expectDip ? dip : full)) {
                ++mismatches;
            }
        }
        std::this_thread::sleep_for(200us);
    }
    worker.reset();
    EXPECT_GE(inDip, 20);
    EXPECT_GE(outside, 20);
    EXPECT_GE(changes, 6) << "the volume moves between the two levels over and over";
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace quorvel::workertest
