// The program's own output choice on a machine with no sound server and no sound device:
// the open sequence fails at init with 51 and shows exactly one box. Runs in its own
// process so that no earlier test has touched the audio library under the engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "audio/AudioLifetime.h"
#include "engine/EngineTesting.h"
#include "tests/audio/RecordingSink.h"
#include "tests/support/TestPlatform.h"

namespace quorvel {
namespace {

constexpr const char* kMissingServer = "unix:/nonexistent/quorvel-no-server/native";

bool machineHasSoundDevice() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", error)) {
        if (entry.path().filename().string().rfind("pcm", 0) == 0) {
            return true;
        }
    }
    return false;
}

TEST(AudioNoServer, DefaultOutputFailsAtInitWithOneBox) {
    if (machineHasSoundDevice()) {
        GTEST_SKIP() << "this machine has a sound device; the default output would open it";
    }
    // ctest sets the server already; setting it again keeps a hand-run of the binary honest.
    // No sound server may be started on the test's behalf either.
    testsupport::setEnvironment("PULSE_SERVER", kMissingServer);
    testsupport::setEnvironment("JACK_NO_START_SERVER", "1");
    FMOD::testing::reset();

    AudioEngineMembers engine;
    test::RecordingSink sink;
    EXPECT_FALSE(openAudioEngine(engine, sink));
    EXPECT_EQ(engine.m_result, FMOD_ERR_OUTPUT_INIT);
    EXPECT_EQ(FMOD::testing::callCount(FMOD::testing::Call::SystemCreateDSPByType), 0);
    EXPECT_EQ(engine.m_oscillator, nullptr);
    // The program's default choice configures nothing before init.
    EXPECT_EQ(FMOD::testing::callCount(FMOD::testing::Call::SystemSetOutput), 0);
    EXPECT_EQ(FMOD::testing::callCount(FMOD::testing::Call::SystemSetSoftwareFormat), 0);
    EXPECT_EQ(FMOD::testing::callCount(FMOD::testing::Call::SystemSetDSPBufferSize), 0);

    closeAudioEngine(engine, sink);
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].kind, test::BoxKind::AudioError);
    EXPECT_EQ(sink.boxes[0].text, "FMOD error! (51) Error initializing output device. \n");
}

}  // namespace
}  // namespace quorvel
