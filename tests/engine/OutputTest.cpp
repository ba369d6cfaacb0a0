// The four outputs: the device (absent here), no sound, and the two WAV writers.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <thread>

#include "EngineTestSupport.h"
#include "engine/AudioEngine.h"
#include "engine/EngineTesting.h"
#include "engine/OutputState.h"
#include "support/TestPlatform.h"
#include "support/WavReader.h"

namespace {

using namespace quorvel::enginetest;
using Clock = std::chrono::steady_clock;

// Plays a 440 Hz sine at half volume on a fresh system with `output`.
struct Player {
    explicit Player(FMOD_OUTPUTTYPE output, const char* path = nullptr, int rate = 48000) {
        EXPECT_EQ(FMOD_System_Create(&system), FMOD_OK);
        EXPECT_EQ(system->setOutput(output), FMOD_OK);
        EXPECT_EQ(system->setSoftwareFormat(rate), FMOD_OK);
        initResult = system->init(32, FMOD_INIT_NORMAL, const_cast<char*>(path));
        if (initResult != FMOD_OK) {
            return;
        }
        EXPECT_EQ(system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &dsp), FMOD_OK);
        EXPECT_EQ(dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, 440.0f), FMOD_OK);
        EXPECT_EQ(system->playDSP(FMOD_CHANNEL_REUSE, dsp, false, &channel), FMOD_OK);
        EXPECT_EQ(channel->setVolume(0.5f), FMOD_OK);
        EXPECT_EQ(system->update(), FMOD_OK);
    }
    ~Player() { FMOD_System_Release(system); }

    FMOD::System* system = nullptr;
    FMOD::DSP* dsp = nullptr;
    FMOD::Channel* channel = nullptr;
    FMOD_RESULT initResult = FMOD_OK;
};

TEST(EngineOutputs, DeviceInitFailsWithoutASoundServerOrDevice) {
    // No sound server can answer here and nothing may start one; this machine has no
    // sound card, so every host PortAudio probes fails, quickly.
#ifdef _WIN32
    // Wine's sound driver reads the server from the environment Wine started with, which
    // the process cannot change: ctest points it at no server for this binary.
    const char* server = std::getenv("PULSE_SERVER");
    if (server == nullptr || std::string(server).find("/nonexistent/") == std::string::npos) {
        GTEST_SKIP() << "run through ctest, which gives PULSE_SERVER a server that does not exist";
    }
#else
    quorvel::testsupport::setEnvironment("PULSE_SERVER", "unix:/nonexistent/quorvel-no-server");
    quorvel::testsupport::setEnvironment("JACK_NO_START_SERVER", "1");
    quorvel::testsupport::setEnvironment("JACK_DEFAULT_SERVER", "quorvel-no-server");
#endif
    if (std::filesystem::exists("/dev/snd")) {
        GTEST_SKIP() << "this machine has sound hardware";
    }
    const auto start = Clock::now();
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    EXPECT_EQ(system->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_ERR_OUTPUT_INIT);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(system->update(), FMOD_ERR_UNINITIALIZED);
    // The failed init leaves the system usable with another output.
    ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    EXPECT_EQ(system->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    EXPECT_EQ(system->release(), FMOD_OK);
}

#ifndef _WIN32
// A private PulseAudio daemon with one null sink at `rate` Hz, reachable only
// through its own socket; ended by its PID. (Under Wine the sound server is the one the
// test run started, outside the process; the Windows program's device output is
// recorded by the end-to-end run there.)
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(int rate) : m_dir(tempPath("pulse")), m_rate(rate) {
        std::filesystem::create_directories(m_dir + "/runtime");
        m_socket = m_dir + "/native";
        start();
    }
    ~PrivateSoundServer() {
        stop();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    bool running() const { return m_pid > 0 && std::filesystem::exists(m_socket); }
    std::string address() const { return "unix:" + m_socket; }

    // Starts the daemon (again) on the same socket.
    void start() {
        const std::string sink = "module-null-sink sink_name=quorvel_test rate=" + std::to_string(m_rate);
        const std::string protocol = "module-native-protocol-unix auth-anonymous=1 socket=" + m_socket;
        const std::string log = "--log-target=file:" + m_dir + "/log";
        const std::string home = "HOME=" + m_dir;
        const std::string runtime = "XDG_RUNTIME_DIR=" + m_dir + "/runtime";
        const std::string pulseRuntime = "PULSE_RUNTIME_PATH=" + m_dir + "/runtime";
        const char* argv[] = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                              "--system=no", "-L", sink.c_str(), "-L", protocol.c_str(), log.c_str(), nullptr};
        const char* envp[] = {home.c_str(), runtime.c_str(), pulseRuntime.c_str(), "PATH=/usr/bin:/bin", nullptr};
        if (::posix_spawnp(&m_pid, "pulseaudio", nullptr, nullptr, const_cast<char**>(argv),
                           const_cast<char**>(envp)) != 0) {
            m_pid = -1;
            return;
        }
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline && !std::filesystem::exists(m_socket)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Ends the daemon with `signal`, as a crash (SIGKILL) or a shutdown (SIGTERM) would.
    void stop(int signal = SIGTERM) {
        if (m_pid > 0) {
            ::kill(m_pid, signal);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
        std::error_code ignored;
        std::filesystem::remove(m_socket, ignored);
    }

private:
    std::string m_dir;
    std::string m_socket;
    int m_rate;
    pid_t m_pid = -1;
};

TEST(EngineOutputs, DeviceOutputPlaysThroughASoundServerAtItsRate) {
    PrivateSoundServer server(44100);
    ASSERT_TRUE(server.running()) << "pulseaudio did not start";
    quorvel::testsupport::setEnvironment("PULSE_SERVER", server.address().c_str());
    quorvel::testsupport::setEnvironment("JACK_NO_START_SERVER", "1");
    {
        Player player(FMOD_OUTPUTTYPE_AUTODETECT, nullptr, 48000);
        ASSERT_EQ(player.initResult, FMOD_OK);
        float frequency = 0.0f;
        ASSERT_EQ(player.channel->getFrequency(&frequency), FMOD_OK);
        EXPECT_EQ(frequency, 44100.0f) << "the device's rate, not the software format";
        int mixRate = 0;
        ASSERT_EQ(player.system->getSoftwareFormat(&mixRate), FMOD_OK);
        EXPECT_EQ(mixRate, 44100);
        // The device pulls blocks from the mixer. (How fast depends on the server's
        // clock, which a loaded machine does not keep; only that it moves is checked.)
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline && FMOD::testing::mixedFrames(player.system) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_GT(FMOD::testing::mixedFrames(player.system), 0u);
        EXPECT_EQ(player.system->close(), FMOD_OK);
    }
    quorvel::testsupport::unsetEnvironment("PULSE_SERVER");
}

// Waits up to `limit` for `done`.
template <class Done>
bool eventually(Done done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Whether the device output mixes: its frame count moves within `limit`.
bool mixing(FMOD::System* system, std::chrono::milliseconds limit) {
    const std::uint64_t before = FMOD::testing::mixedFrames(system);
    return eventually([&] { return FMOD::testing::mixedFrames(system) > before + 1024; }, limit);
}

struct Loss {
    const char* name;
    FMOD::testing::DeviceLibrary library;
    int signal;
};

class DeviceRecovery : public ::testing::TestWithParam<Loss> {};

// The server goes away under a playing system and comes back: the output says that it
// is lost while it is away, reopens by itself within 2 s of the return, and mixes on.
TEST_P(DeviceRecovery, TheOutputComesBackWithTheServer) {
    const Loss loss = GetParam();
    if (!FMOD::testing::hasDeviceLibrary(loss.library)) {
        GTEST_SKIP() << "this build has no such sound library";
    }
    PrivateSoundServer server(48000);
    ASSERT_TRUE(server.running()) << "pulseaudio did not start";
    ::setenv("PULSE_SERVER", server.address().c_str(), 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    FMOD::testing::useDeviceLibrary(loss.library);
    {
        Player player(FMOD_OUTPUTTYPE_AUTODETECT, nullptr, 48000);
        ASSERT_EQ(player.initResult, FMOD_OK);
        EXPECT_FALSE(quorvel::engine::outputLost(player.system));
        ASSERT_TRUE(mixing(player.system, std::chrono::seconds(3)));

        server.stop(loss.signal);
        EXPECT_TRUE(eventually([&] { return quorvel::engine::outputLost(player.system); }, std::chrono::seconds(2)))
            << "the loss went unnoticed";
        // Calls on the engine go on as usual meanwhile, and none of them blocks.
        const auto callsFrom = Clock::now();
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(player.dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, 440.0f + i), FMOD_OK);
            EXPECT_EQ(player.system->update(), FMOD_OK);
        }
        EXPECT_LT(Clock::now() - callsFrom, std::chrono::milliseconds(100));
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_TRUE(quorvel::engine::outputLost(player.system)) << "no server, yet the output claims to play";

        server.start();
        ASSERT_TRUE(server.running());
        const auto back = Clock::now();
        EXPECT_TRUE(eventually([&] { return !quorvel::engine::outputLost(player.system); }, std::chrono::seconds(2)))
            << "the output did not come back within 2 s of the server";
        RecordProperty("return_ms", std::to_string(std::chrono::duration<double, std::milli>(Clock::now() - back).count()));
        EXPECT_TRUE(mixing(player.system, std::chrono::seconds(2)));

        const auto closeFrom = Clock::now();
        EXPECT_EQ(player.system->close(), FMOD_OK);
        EXPECT_LT(Clock::now() - closeFrom, std::chrono::seconds(1));
        EXPECT_FALSE(quorvel::engine::outputLost(player.system));
    }
    FMOD::testing::reset();
    ::unsetenv("PULSE_SERVER");
}

INSTANTIATE_TEST_SUITE_P(EngineOutputs, DeviceRecovery,
                         ::testing::Values(Loss{"ServerLibraryAfterACrash", FMOD::testing::DeviceLibrary::Pulse, SIGKILL},
                                           Loss{"ServerLibraryAfterAShutdown", FMOD::testing::DeviceLibrary::Pulse, SIGTERM},
                                           Loss{"PortAudioAfterACrash", FMOD::testing::DeviceLibrary::PortAudio, SIGKILL}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif  // the private sound server

TEST(EngineOutputs, NoSoundMixesInRealTime) {
    Player player(FMOD_OUTPUTTYPE_NOSOUND, nullptr, 48000);
    ASSERT_EQ(player.initResult, FMOD_OK);
    const auto start = Clock::now();
    const std::uint64_t before = FMOD::testing::mixedFrames(player.system);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const std::uint64_t after = FMOD::testing::mixedFrames(player.system);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double mixedSeconds = static_cast<double>(after - before) / 48000.0;
    // Paced by the clock: neither stalled nor running free.
    EXPECT_GT(mixedSeconds, 0.5 * seconds);
    EXPECT_LT(mixedSeconds, 1.5 * seconds + 0.05);
    float frequency = 0.0f;
    ASSERT_EQ(player.channel->getFrequency(&frequency), FMOD_OK);
    EXPECT_EQ(frequency, 48000.0f);
}

TEST(EngineOutputs, RealTimeWriterWritesAValidFileAtRealTimePace) {
    const std::string path = tempPath("realtime.wav");
    double seconds = 0.0;
    {
        // Timed from before init: the writer's clock starts there.
        const auto start = Clock::now();
        Player player(FMOD_OUTPUTTYPE_WAVWRITER, path.c_str(), 44100);
        ASSERT_EQ(player.initResult, FMOD_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_EQ(player.system->close(), FMOD_OK);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    const WavData wav = readWav(path);
    ASSERT_TRUE(wav.valid) << wav.error;
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.sampleRate, 44100);
    const double fileSeconds = static_cast<double>(wav.frames()) / 44100.0;
    EXPECT_GT(fileSeconds, 0.5 * seconds);
    EXPECT_LT(fileSeconds, 1.5 * seconds + 0.05);
    const auto left = wav.channel(0);
    // The steady tone, away from the close's fade and the silence after it: a negative
    // sample before the first zero of that silence would read as one more crossing.
    const std::size_t from = left.size() / 4;
    const std::size_t to = left.size() * 3 / 4;
    EXPECT_NEAR(crossingFrequency(left, from, to, 44100.0), 440.0, 1.0);
    EXPECT_NEAR(peak(left, from, to), 0.5, 0.01);
    std::filesystem::remove(path);
}

// The sweep's end pauses the channel and calls nothing more: the pause alone must
// silence the tone, with no update after it.
TEST(EngineOutputs, APauseIsHeardWithoutAnUpdate) {
    const std::string path = tempPath("pause.wav");
    std::size_t pausedAt = 0;
    {
        Player player(FMOD_OUTPUTTYPE_WAVWRITER, path.c_str(), 48000);
        ASSERT_EQ(player.initResult, FMOD_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        pausedAt = FMOD::testing::mixedFrames(player.system);
        ASSERT_EQ(player.channel->setPaused(true), FMOD_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        ASSERT_EQ(player.system->close(), FMOD_OK);
    }
    const WavData wav = readWav(path);
    ASSERT_TRUE(wav.valid) << wav.error;
    const auto left = wav.channel(0);
    ASSERT_GT(left.size(), pausedAt + 4800);
    EXPECT_NEAR(peak(left, pausedAt / 2, pausedAt), 0.5, 0.01) << "sounding before the pause";
    // Silent from a little after the pause (the block being mixed, and the ramp) on.
    EXPECT_EQ(peak(left, pausedAt + 2400, left.size()), 0.0);
    std::filesystem::remove(path);
}

// Closing the system, or releasing a DSP, while a tone sounds fades it out instead
// of cutting it off.
TEST(EngineOutputs, CloseAndReleaseFadeASoundingTone) {
    for (const bool releaseFirst : {false, true}) {
        const std::string path = tempPath("fade.wav");
        {
            Player player(FMOD_OUTPUTTYPE_WAVWRITER, path.c_str(), 48000);
            ASSERT_EQ(player.initResult, FMOD_OK);
            ASSERT_EQ(player.channel->setVolume(1.0f), FMOD_OK);
            ASSERT_EQ(player.dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, 1000.0f), FMOD_OK);
            ASSERT_EQ(player.system->update(), FMOD_OK);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (releaseFirst) {
                ASSERT_EQ(player.dsp->release(), FMOD_OK);
            }
            ASSERT_EQ(player.system->close(), FMOD_OK);
        }
        const WavData wav = readWav(path);
        ASSERT_TRUE(wav.valid) << wav.error;
        const auto left = wav.channel(0);
        ASSERT_GT(left.size(), 2400u);
        EXPECT_NEAR(peak(left, 0, left.size() - 2400), 1.0, 0.01) << "it sounded: " << releaseFirst;
        // The tone's own largest step (1000 Hz at 48 kHz) plus one ramp step, and a
        // silent tail: the fade reached the file before it closed.
        EXPECT_LE(maxStep(left, 0, left.size()), 2.0 * std::sin(std::numbers::pi * 1000.0 / 48000.0) + 0.03) << releaseFirst;
        EXPECT_EQ(peak(left, left.size() - 240, left.size()), 0.0) << releaseFirst;
        std::filesystem::remove(path);
    }
}

TEST(EngineOutputs, OfflineWriterMixesOneBlockPerUpdate) {
    for (const int block : {16, 100, 256, 1024}) {
        const std::string path = tempPath("offline.wav");
        FMOD::System* system = nullptr;
        ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
        ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_WAVWRITER_NRT), FMOD_OK);
        ASSERT_EQ(system->setDSPBufferSize(static_cast<unsigned>(block), 4), FMOD_OK);
        ASSERT_EQ(system->init(8, FMOD_INIT_NORMAL, const_cast<char*>(path.c_str())), FMOD_OK);
        FMOD::DSP* dsp = nullptr;
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &dsp), FMOD_OK);
        ASSERT_EQ(system->playDSP(FMOD_CHANNEL_REUSE, dsp, true, &channel), FMOD_OK);
        ASSERT_EQ(channel->setVolume(0.0f), FMOD_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // time alone mixes nothing
        for (int i = 0; i < 7; ++i) {
            ASSERT_EQ(channel->setPaused(i % 2 == 0), FMOD_OK);  // publishes, mixes nothing
            ASSERT_EQ(system->update(), FMOD_OK);
        }
        EXPECT_EQ(FMOD::testing::mixedFrames(system), static_cast<std::uint64_t>(7 * block));
        ASSERT_EQ(system->release(), FMOD_OK);
        const WavData wav = readWav(path);
        ASSERT_TRUE(wav.valid) << wav.error;
        EXPECT_EQ(wav.frames(), static_cast<std::size_t>(7 * block)) << block;
        EXPECT_EQ(wav.container, "wav");
        EXPECT_EQ(wav.encoding, "f32");
        EXPECT_EQ(wav.sampleRate, 48000);
        EXPECT_EQ(peak(wav.samples, 0, wav.samples.size()), 0.0) << "nothing audible played";
        std::filesystem::remove(path);
    }
}

// The writers' file format: the sample format, the offline writer's frame limit
// (which cuts the block that reaches it), and the container the extension picks.
TEST(EngineOutputs, TheFileFormatSetsSamplesLengthAndContainer) {
    struct Case {
        FMOD_SOUND_FORMAT format;
        unsigned long long maxFrames;
        const char* extension;
        const char* container;
        const char* encoding;
        std::size_t frames;  // after 5 updates of 256 frames
    } cases[] = {
        {FMOD_SOUND_FORMAT_PCMFLOAT, 0, ".wav", "wav", "f32", 1280},
        {FMOD_SOUND_FORMAT_PCM16, 1000, ".wav", "wav", "s16", 1000},
        {FMOD_SOUND_FORMAT_PCM24, 300, ".WAV", "wav", "s24", 300},
        {FMOD_SOUND_FORMAT_PCM16, 0, ".flac", "flac", "s16", 1280},
        {FMOD_SOUND_FORMAT_PCM24, 1279, ".Flac", "flac", "s24", 1279},
    };
    for (const Case& c : cases) {
        const std::string path = tempPath("format") + c.extension;
        FMOD::System* system = nullptr;
        ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
        ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_WAVWRITER_NRT), FMOD_OK);
        ASSERT_EQ(system->setDSPBufferSize(256, 2), FMOD_OK);
        ASSERT_EQ(system->setFileFormat(c.format, c.maxFrames), FMOD_OK);
        ASSERT_EQ(system->init(8, FMOD_INIT_NORMAL, const_cast<char*>(path.c_str())), FMOD_OK);
        EXPECT_EQ(system->setFileFormat(c.format, 0), FMOD_ERR_INITIALIZED);
        FMOD::DSP* dsp = nullptr;
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &dsp), FMOD_OK);
        ASSERT_EQ(system->playDSP(FMOD_CHANNEL_REUSE, dsp, false, &channel), FMOD_OK);
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(system->update(), FMOD_OK);
        }
        ASSERT_EQ(system->release(), FMOD_OK);
        const WavData wav = readWav(path);
        ASSERT_TRUE(wav.valid) << wav.error;
        EXPECT_EQ(wav.container, c.container) << path;
        EXPECT_EQ(wav.encoding, c.encoding) << path;
        EXPECT_EQ(wav.frames(), c.frames) << path;
        EXPECT_GT(peak(wav.samples, 0, wav.samples.size()), 0.9) << "the tone is in the file";
        std::filesystem::remove(path);
    }
}

TEST(EngineOutputs, FlacHoldsNoFloatsAndUnknownFormatsAreRefused) {
    const std::string path = tempPath("float") + ".flac";
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_WAVWRITER_NRT), FMOD_OK);
    EXPECT_EQ(system->setFileFormat(static_cast<FMOD_SOUND_FORMAT>(4)), FMOD_ERR_INVALID_PARAM);
    ASSERT_EQ(system->setFileFormat(FMOD_SOUND_FORMAT_PCMFLOAT), FMOD_OK);
    EXPECT_EQ(system->init(8, FMOD_INIT_NORMAL, const_cast<char*>(path.c_str())), FMOD_ERR_FILE_BAD);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(system->release(), FMOD_OK);
    EXPECT_EQ(FMOD_System_SetFileFormat(nullptr, FMOD_SOUND_FORMAT_PCM16, 0), FMOD_ERR_INVALID_HANDLE);
}

TEST(EngineOutputs, AnEmptyRenderIsStillAValidFile) {
    const std::string path = tempPath("empty.wav");
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_WAVWRITER_NRT), FMOD_OK);
    ASSERT_EQ(system->init(8, FMOD_INIT_NORMAL, const_cast<char*>(path.c_str())), FMOD_OK);
    ASSERT_EQ(system->close(), FMOD_OK);
    const WavData wav = readWav(path);
    ASSERT_TRUE(wav.valid) << wav.error;
    EXPECT_EQ(wav.frames(), 0u);
    EXPECT_EQ(system->release(), FMOD_OK);
    std::filesystem::remove(path);
}

TEST(EngineOutputs, AWavPathThatCannotBeOpenedFailsInit) {
    const std::string missingDir = tempPath("no-such-dir") + "/out.wav";
    const std::string directory = std::filesystem::temp_directory_path().string();
    for (const FMOD_OUTPUTTYPE output : {FMOD_OUTPUTTYPE_WAVWRITER, FMOD_OUTPUTTYPE_WAVWRITER_NRT}) {
        for (const std::string& path : {missingDir, directory, std::string()}) {
            FMOD::System* system = nullptr;
            ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
            ASSERT_EQ(system->setOutput(output), FMOD_OK);
            EXPECT_EQ(system->init(8, FMOD_INIT_NORMAL, const_cast<char*>(path.c_str())), FMOD_ERR_FILE_BAD)
                << output << " '" << path << "'";
            EXPECT_EQ(system->update(), FMOD_ERR_UNINITIALIZED);
            EXPECT_EQ(system->release(), FMOD_OK);
        }
    }
}

// The sweep worker's pattern against a real-time output: a busy loop of
// setParameter, setVolume and update while the output's thread mixes.
TEST(EngineOutputs, BusyUpdatesWhileMixingStayConsistent) {
    Player player(FMOD_OUTPUTTYPE_NOSOUND);
    ASSERT_EQ(player.initResult, FMOD_OK);
    const auto end = Clock::now() + std::chrono::milliseconds(150);
    int passes = 0;
    bool allOk = true;
    while (Clock::now() < end) {
        const float rate = 100.0f + static_cast<float>(passes % 2000);
        allOk = allOk && player.dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, rate) == FMOD_OK;
        allOk = allOk && player.channel->setVolume((passes % 2) ? 0.2f : 0.8f) == FMOD_OK;
        allOk = allOk && player.system->update() == FMOD_OK;
        ++passes;
    }
    EXPECT_TRUE(allOk);
    EXPECT_GT(FMOD::testing::mixedFrames(player.system), 0u);
    // Releasing a DSP while the output mixes it, then making new ones, is safe.
    ASSERT_EQ(player.dsp->release(), FMOD_OK);
    for (int i = 0; i < 20; ++i) {
        FMOD::DSP* dsp = nullptr;
        ASSERT_EQ(player.system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &dsp), FMOD_OK);
        ASSERT_EQ(player.system->playDSP(FMOD_CHANNEL_REUSE, dsp, false, &player.channel), FMOD_OK);
        ASSERT_EQ(player.system->update(), FMOD_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(dsp->release(), FMOD_OK);
    }
}

}  // namespace
