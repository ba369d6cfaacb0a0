// The worker's test fixture: a real engine opened the way the program opens it, on an
// output that the test chooses (no sound, or the real-time WAV writer into a file of
// the test's own), and an owner that holds the settings and the engine objects the
// way the dialog does, without a window.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "support/TestPlatform.h"
#include "support/WavReader.h"
#include "engine/AudioEngine.h"
#include "engine/EngineTesting.h"
#include "sweep/SweepOwner.h"
#include "sweep/SweepSettings.h"

namespace quorvel::workertest {

using testsupport::readWav;
using testsupport::WavData;

// The mix rate and block of the fixture's engine. The block bounds how finely the
// recording can follow the worker: the mixer takes a published set once per block.
inline constexpr int kMixRate = 48000;
inline constexpr unsigned int kBlockFrames = 256;
inline constexpr double kBlockSeconds = static_cast<double>(kBlockFrames) / kMixRate;

// The rate the open sequence leaves on the oscillator.
inline constexpr float kOpenRate = 440.0f;

// A sine sweep of 1000 to 2000 Hz in 1 s, once, at half volume, centred, no dips.
inline SweepSettings baseSettings() {
    SweepSettings s{};
    s.waveform = 0;
    s.level = 0.5f;
    s.sampleRate = 44100.0f;
    s.pan = 0.0f;
    s.mode = static_cast<std::int32_t>(SweepMode::Smooth);
    s.cyclic = 0;
    s.freqFrom = 1000.0f;
    s.freqTo = 2000.0f;
    s.duration = 1.0f;
    s.dipsEnabled = 0;
    s.dipLevel = 0.25f;
    s.dipSpacing = 4000.0f;
    s.dipWidth = 4000.0f;
    s.stepByTime = 1;
    s.stepTime = 0.2f;
    s.stepFreq = 2000.0f;
    return s;
}

// Polls `done` every millisecond until it holds or `limit` has passed.
template <class Predicate>
bool waitUntil(Predicate done, std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class WorkerTest : public ::testing::Test {
protected:
    void TearDown() override {
        closeEngine();
        if (!m_wavPath.empty()) {
            std::remove(m_wavPath.c_str());
        }
        FMOD::testing::reset();
    }

    // Opens the engine as the program does (32 channels, oscillator at 440 Hz) and
    // clears the call counts, so that a test counts only the worker's calls.
    void openEngine(FMOD_OUTPUTTYPE output) {
        FMOD::testing::reset();
        ASSERT_EQ(FMOD_System_Create(&owner.m_system), FMOD_OK);
        ASSERT_EQ(FMOD_System_SetOutput(owner.m_system, output), FMOD_OK);
        ASSERT_EQ(FMOD_System_SetSoftwareFormat(owner.m_system, kMixRate), FMOD_OK);
        ASSERT_EQ(FMOD_System_SetDSPBufferSize(owner.m_system, kBlockFrames, 2), FMOD_OK);
        void* driverData = nullptr;
        if (output == FMOD_OUTPUTTYPE_WAVWRITER || output == FMOD_OUTPUTTYPE_WAVWRITER_NRT) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(info->test_suite_name()) + "_" + info->name();
            for (char& c : name) {
                if (c == '/') {
                    c = '_';  // parameterised tests have slashes in their names
                }
            }
            // The process id keeps runs of several builds at once apart.
            m_wavPath = ::testing::TempDir() + "quorvel_worker_" + std::to_string(testsupport::processId()) + "_" + name + ".wav";
            driverData = const_cast<char*>(m_wavPath.c_str());
        }
        ASSERT_EQ(FMOD_System_Init(owner.m_system, 32, FMOD_INIT_NORMAL, driverData), FMOD_OK);
        ASSERT_EQ(FMOD_System_CreateDSPByType(owner.m_system, FMOD_DSP_TYPE_OSCILLATOR, &owner.m_oscillator), FMOD_OK);
        ASSERT_EQ(FMOD_DSP_SetParameter(owner.m_oscillator, FMOD_DSP_OSCILLATOR_RATE, kOpenRate), FMOD_OK);
        m_open = true;
        FMOD::testing::reset();
    }

    // The close sequence; the recording is complete afterwards.
    void closeEngine() {
        if (!m_open) {
            return;
        }
        m_open = false;
        EXPECT_EQ(FMOD_DSP_Release(owner.m_oscillator), FMOD_OK);
        EXPECT_EQ(FMOD_System_Close(owner.m_system), FMOD_OK);
        EXPECT_EQ(FMOD_System_Release(owner.m_system), FMOD_OK);
    }

    // Closes the engine and reads what the WAV writer recorded.
    WavData recording() {
        closeEngine();
        std::string error;
        std::optional<WavData> wav = readWav(m_wavPath, &error);
        EXPECT_TRUE(wav.has_value()) << error;
        if (!wav) {
            return {};
        }
        EXPECT_EQ(wav->sampleRate, kMixRate);
        EXPECT_EQ(wav->channels, 2);
        return *std::move(wav);
    }

    SweepOwner owner;

private:
    bool m_open = false;
    std::string m_wavPath;
};

}  // namespace quorvel::workertest
