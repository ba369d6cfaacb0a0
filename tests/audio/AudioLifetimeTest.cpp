// The open and close sequences against the real engine, with its output chosen so that no
// sound device is needed, and its test hooks making single steps fail.
#include "audio/AudioLifetime.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "audio/ErrorStrings.h"
#include "engine/EngineTesting.h"
#include "support/WavReader.h"
#include "tests/audio/RecordingSink.h"
#include "tests/support/TestPlatform.h"

namespace quorvel {
namespace {

using FMOD::testing::Call;
using FMOD::testing::callCount;
using test::BoxKind;
using test::RecordingSink;

// The open sequence's engine steps in their order.
constexpr std::array<Call, 5> kOpenSteps = {
    Call::SystemCreate, Call::SystemGetVersion, Call::SystemInit, Call::SystemCreateDSPByType, Call::DSPSetParameter,
};

// The output is the one field set here. The others keep their defaults, which is why the first
// test sees one SystemSetOutput call but no format or buffer size call.
AudioOutputChoice noSound() {
    AudioOutputChoice choice;
    choice.output = FMOD_OUTPUTTYPE_NOSOUND;
    return choice;
}

// Call counts and armed failures live in the engine's test hooks, not in a fixture object, so they
// would outlast a test. Resetting on both sides keeps a test from inheriting them and from leaving
// them behind. Tests that loop over a table reset again in each pass and use local members and
// sinks instead of these two.
class AudioLifetime : public ::testing::Test {
protected:
    void SetUp() override { FMOD::testing::reset(); }
    void TearDown() override { FMOD::testing::reset(); }

    AudioEngineMembers engine;
    RecordingSink sink;
};

TEST_F(AudioLifetime, OpenThenCloseShowsNothing) {
    // Asserted, because the lines below use handles that a failed open can leave null.
    ASSERT_TRUE(openAudioEngine(engine, sink, noSound()));
    EXPECT_TRUE(sink.boxes.empty());
    EXPECT_EQ(engine.m_result, FMOD_OK);
    ASSERT_NE(engine.m_system, nullptr);
    ASSERT_NE(engine.m_oscillator, nullptr);
    EXPECT_EQ(engine.m_channel, nullptr);  // nothing plays until the first sweep
    EXPECT_EQ(engine.m_engineVersion, FMOD_VERSION);
    // Counts run from the reset in SetUp, so 1 means that the step ran and was not repeated.
    for (Call step : kOpenSteps) {
        EXPECT_EQ(callCount(step), 1) << "open step " << static_cast<int>(step);
    }
    EXPECT_EQ(callCount(Call::SystemPlayDSP), 0);
    // Only the output differs from the default choice.
    EXPECT_EQ(callCount(Call::SystemSetOutput), 1);
    EXPECT_EQ(callCount(Call::SystemSetSoftwareFormat), 0);
    EXPECT_EQ(callCount(Call::SystemSetDSPBufferSize), 0);

    float rate = 0.0f;
    ASSERT_EQ(FMOD_DSP_GetParameter(engine.m_oscillator, FMOD_DSP_OSCILLATOR_RATE, &rate), FMOD_OK);
    // 440 has an exact float form, so plain equality is enough.
    EXPECT_EQ(rate, 440.0f);

    // The close works on the same object, so the handles are copied first. Afterwards they are
    // stale: they are compared as values and not passed to the engine again.
    const AudioEngineMembers before = engine;
    closeAudioEngine(engine, sink);
    EXPECT_TRUE(sink.boxes.empty());
    EXPECT_EQ(engine.m_result, FMOD_OK);
    EXPECT_EQ(callCount(Call::DSPRelease), 1);
    EXPECT_EQ(callCount(Call::SystemClose), 1);
    EXPECT_EQ(callCount(Call::SystemRelease), 1);
    // The handles are left as they were.
    EXPECT_EQ(engine.m_system, before.m_system);
    EXPECT_EQ(engine.m_oscillator, before.m_oscillator);
}

// Channel numbers start at zero, so with 32 channels 31 is the last valid number and 32 the first
// one refused. Both calls ask for a paused start.
TEST_F(AudioLifetime, OpenGivesTheSystemThirtyTwoChannels) {
    ASSERT_TRUE(openAudioEngine(engine, sink, noSound()));
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(FMOD_System_PlayDSP(engine.m_system, 31, engine.m_oscillator, true, &channel), FMOD_OK);
    EXPECT_NE(channel, nullptr);
    EXPECT_EQ(FMOD_System_PlayDSP(engine.m_system, 32, engine.m_oscillator, true, &channel), FMOD_ERR_INVALID_PARAM);
    closeAudioEngine(engine, sink);
    EXPECT_TRUE(sink.boxes.empty());
}

// A sink whose box cannot be shown: the sequence still ends in its own catch.
class ThrowingSink : public MessageSink {
public:
    void showAudioError(const std::string&) override { throw std::runtime_error("no display"); }
    void showVersionError(const std::string&) override { throw std::runtime_error("no display"); }
};

// The failing init makes the open show a box, and the sink answers with a runtime_error instead of
// returning. That exception must not leave either function: the open turns it into false, and the
// close still leaves the failed code in m_result.
TEST_F(AudioLifetime, SequencesCatchWhateverTheSinkThrows) {
    ThrowingSink throwing;
    FMOD::testing::failCall(Call::SystemInit, FMOD_ERR_OUTPUT_INIT, 1);
    // Starts as true, so the check for false proves that the open really returned a value.
    bool opened = true;
    EXPECT_NO_THROW(opened = openAudioEngine(engine, throwing, noSound()));
    EXPECT_FALSE(opened);
    EXPECT_EQ(callCount(Call::SystemCreateDSPByType), 0);

    // The open stopped before creating an oscillator, so the close passes over the null handle and
    // reaches SystemClose, where this failure is waiting.
    FMOD::testing::failCall(Call::SystemClose, FMOD_ERR_MEMORY, 1);
    EXPECT_NO_THROW(closeAudioEngine(engine, throwing));
    EXPECT_EQ(engine.m_result, FMOD_ERR_MEMORY);
    EXPECT_EQ(callCount(Call::SystemRelease), 0);
    // The close stopped before its release step, so the system is still alive and the test has to
    // release it.
    EXPECT_EQ(FMOD_System_Release(engine.m_system), FMOD_OK);
}

struct VersionCase {
    unsigned int reported;
    const char* box;  // null: the version passes
};

// The limit is 0x40302: 0x40301 is refused and 0x40302 itself passes. The box prints the version
// as eight lowercase hex digits with leading zeros, so 0x30fff appears as 00030fff.
constexpr VersionCase kVersionCases[] = {
    {0x40301, "Error!  You are using an old version of FMOD 00040301.  This program requires 00040302\n"},
    {0x0, "Error!  You are using an old version of FMOD 00000000.  This program requires 00040302\n"},
    {0x30fff, "Error!  You are using an old version of FMOD 00030fff.  This program requires 00040302\n"},
    {0x40302, nullptr},
    {0x40303, nullptr},
    {0x80000000u, nullptr},  // negative if compared as signed
    {0xffffffffu, nullptr},
};

TEST_F(AudioLifetime, OldEngineShowsTheVersionBoxAndStopsBeforeInit) {
    for (const auto& version : kVersionCases) {
        SCOPED_TRACE(::testing::Message() << "version " << std::hex << version.reported);
        // Without this the SystemInit count would add up over the passes, and the second accepted
        // version would already find 2 instead of 1.
        FMOD::testing::reset();
        FMOD::testing::reportVersion(version.reported);
        AudioEngineMembers members;
        RecordingSink boxes;

        const bool opened = openAudioEngine(members, boxes, noSound());
        // Holds for refused versions too: the number is stored before it is judged.
        EXPECT_EQ(members.m_engineVersion, version.reported);
        if (version.box == nullptr) {
            EXPECT_TRUE(opened);
            EXPECT_TRUE(boxes.boxes.empty());
            EXPECT_EQ(callCount(Call::SystemInit), 1);
        } else {
            EXPECT_FALSE(opened);
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].kind, BoxKind::VersionError);
            EXPECT_EQ(boxes.boxes[0].text, version.box);
            EXPECT_EQ(members.m_result, FMOD_OK);  // the version was read; the refusal is ours
            EXPECT_EQ(callCount(Call::SystemInit), 0);
            EXPECT_EQ(callCount(Call::SystemCreateDSPByType), 0);
            EXPECT_EQ(members.m_oscillator, nullptr);
        }

        // A refused version leaves a system that was created but not initialized, and a null
        // oscillator. The close has to accept that state quietly, so the total stays at one box
        // after a refusal and at zero after a successful open.
        closeAudioEngine(members, boxes);
        EXPECT_EQ(boxes.boxes.size(), version.box == nullptr ? 0u : 1u) << "the close added a box";
        EXPECT_EQ(members.m_result, FMOD_OK);
    }
}

struct OpenFailure {
    // Besides picking the call to fail, the index decides which call counts and null handles the
    // test expects.
    std::size_t step;  // index into kOpenSteps
    FMOD_RESULT code;
    const char* box;
};

// Step 2 appears twice with different codes, because the box text follows the code the engine
// returned and not the step. The number in brackets is that code in decimal.
constexpr OpenFailure kOpenFailures[] = {
    {0, FMOD_ERR_MEMORY, "FMOD error! (36) Not enough memory or resources. \n"},
    {1, FMOD_ERR_UNINITIALIZED, "FMOD error! (29) FMOD was not initialized correctly to support this function. \n"},
    {2, FMOD_ERR_OUTPUT_INIT, "FMOD error! (51) Error initializing output device. \n"},
    {2, FMOD_ERR_OUTPUT_ALLOCATED,
     "FMOD error! (47) Error initializing output device, but more specifically, the output device is already in use "
     "and cannot be reused. \n"},
    {3, FMOD_ERR_PLUGIN_MISSING, "FMOD error! (56) A requested output, dsp unit type or codec was not available. \n"},
    {4, FMOD_ERR_INVALID_PARAM, "FMOD error! (33) An invalid parameter was passed to this function. \n"},
};

// A failed open followed by the close that the dialog's destruction runs over its partial
// state: one box in all, and no step after the failing one.
TEST_F(AudioLifetime, FailedOpenStepShowsOneMessageInAllWithTheClose) {
    for (const auto& failure : kOpenFailures) {
        SCOPED_TRACE(::testing::Message() << "step " << failure.step << " code " << failure.code);
        FMOD::testing::reset();
        FMOD::testing::failCall(kOpenSteps[failure.step], failure.code);
        AudioEngineMembers members;
        RecordingSink boxes;

        EXPECT_FALSE(openAudioEngine(members, boxes, noSound()));
        EXPECT_EQ(members.m_result, failure.code);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].kind, BoxKind::AudioError);
        EXPECT_EQ(boxes.boxes[0].text, failure.box);
        // The failing call itself counts as made. For step 2 the first three counts are 1 and the
        // last two are 0.
        for (std::size_t i = 0; i < kOpenSteps.size(); ++i) {
            EXPECT_EQ(callCount(kOpenSteps[i]), i <= failure.step ? 1 : 0) << "open step " << i;
        }
        // The system comes from step 0 and the oscillator from step 3, so each stays null if its
        // own step or an earlier one fails. A failure in step 4 leaves both set, and the close
        // then has both to free.
        EXPECT_EQ(members.m_system == nullptr, failure.step == 0);
        EXPECT_EQ(members.m_oscillator == nullptr, failure.step <= 3);
        EXPECT_EQ(members.m_channel, nullptr);

        // Disarms the failure, so the close runs against a working engine. After a failure in step
        // 0 it gets two null handles and must still end with FMOD_OK.
        FMOD::testing::reset();
        closeAudioEngine(members, boxes);
        EXPECT_EQ(boxes.boxes.size(), 1u) << "the close after a failed open added a box";
        EXPECT_EQ(members.m_result, FMOD_OK);
    }
}

TEST_F(AudioLifetime, InitFailureLeavesTheOscillatorNullAndTheCloseStartsFromIt) {
    FMOD::testing::failCall(Call::SystemInit, FMOD_ERR_OUTPUT_INIT);
    EXPECT_FALSE(openAudioEngine(engine, sink, noSound()));
    EXPECT_EQ(engine.m_oscillator, nullptr);
    EXPECT_EQ(callCount(Call::SystemCreateDSPByType), 0);

    // Clears the counts of the open as well, so those below belong to the close alone.
    FMOD::testing::reset();
    closeAudioEngine(engine, sink);
    // The null oscillator's release succeeded, so the system was closed and released too.
    EXPECT_EQ(callCount(Call::SystemClose), 1);
    EXPECT_EQ(callCount(Call::SystemRelease), 1);
    // This one box is from the open, as its code 51 shows; the close added none.
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].text, "FMOD error! (51) Error initializing output device. \n");
}

struct BadChoice {
    const char* name;
    AudioOutputChoice choice;
};

// Each value of the choice goes through the check before the version is even read.
TEST_F(AudioLifetime, RejectedOutputChoiceShowsItsBoxBeforeTheVersionCheck) {
    // The three numbers in a row are the sample rate, the frames per block and the block count. A
    // row spoils one setting: 256 frames with a count of 0, for example, is half a pair and is
    // refused.
    const BadChoice cases[] = {
        {"rate too low", {FMOD_OUTPUTTYPE_NOSOUND, "", 1000, 0, 0}},
        {"rate too high", {FMOD_OUTPUTTYPE_NOSOUND, "", 400000, 0, 0}},
        {"block of 8 frames", {FMOD_OUTPUTTYPE_NOSOUND, "", 0, 8, 4}},
        {"block count missing", {FMOD_OUTPUTTYPE_NOSOUND, "", 0, 256, 0}},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.name);
        FMOD::testing::reset();
        AudioEngineMembers members;
        RecordingSink boxes;

        EXPECT_FALSE(openAudioEngine(members, boxes, bad.choice));
        EXPECT_EQ(members.m_result, FMOD_ERR_INVALID_PARAM);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "FMOD error! (33) An invalid parameter was passed to this function. \n");
        EXPECT_EQ(callCount(Call::SystemGetVersion), 0);
        EXPECT_EQ(callCount(Call::SystemInit), 0);

        // The close runs over whatever the rejected open left and must stay silent, so the count
        // is still 1.
        closeAudioEngine(members, boxes);
        EXPECT_EQ(boxes.boxes.size(), 1u);
    }
}

class TempDir : public quorvel::testsupport::TempFolder {
public:
    TempDir() : TempFolder("quorvel-audio") {}
};

TEST_F(AudioLifetime, WavWriterReceivesThePathAsDriverData) {
    TempDir dir;
    // An empty path would turn the file name below into a relative one, and the file would land in
    // the current folder.
    ASSERT_FALSE(dir.path().empty());
    AudioOutputChoice choice;
    choice.output = FMOD_OUTPUTTYPE_WAVWRITER_NRT;
    choice.wavPath = (dir.path() / "open.wav").string();
    // This rate is checked twice below, in the running engine and in the finished file. Two blocks
    // of 256 frames make 512 frames, or 64 ms at 8000 Hz.
    choice.sampleRate = 8000;
    choice.blockFrames = 256;
    choice.blockCount = 2;

    ASSERT_TRUE(openAudioEngine(engine, sink, choice));
    int rate = 0;
    EXPECT_EQ(FMOD_System_GetSoftwareFormat(engine.m_system, &rate), FMOD_OK);
    EXPECT_EQ(rate, 8000);
    // Must come before the file is read: the engine holds the writer until the system is closed
    // and released.
    closeAudioEngine(engine, sink);
    EXPECT_TRUE(sink.boxes.empty());

    std::string error;
    const auto wav = quorvel::testsupport::readWav(choice.wavPath, &error);
    ASSERT_TRUE(wav) << error;
    EXPECT_EQ(wav->container, "wav");
    EXPECT_EQ(wav->sampleRate, 8000);
}

TEST_F(AudioLifetime, WavWriterThatCannotCreateItsFileFailsAtInit) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    AudioOutputChoice choice;
    choice.output = FMOD_OUTPUTTYPE_WAVWRITER_NRT;
    // The folder "missing" is not created, so the file cannot be either. Here the error arises in
    // the engine's own init and not through failCall.
    choice.wavPath = (dir.path() / "missing" / "open.wav").string();

    EXPECT_FALSE(openAudioEngine(engine, sink, choice));
    EXPECT_EQ(engine.m_result, FMOD_ERR_FILE_BAD);
    EXPECT_EQ(callCount(Call::SystemCreateDSPByType), 0);
    closeAudioEngine(engine, sink);
    ASSERT_EQ(sink.boxes.size(), 1u);
    // The expected text is built from the table instead of being spelled out, so rewording code 19
    // does not break this test.
    EXPECT_EQ(sink.boxes[0].text, std::string("FMOD error! (19) ") + FMOD_ErrorString(19) + "\n");
}

struct CloseFailure {
    Call call;
    FMOD_RESULT code;
    const char* box;
    // Both counts include the failing call: a failed SystemClose gives 1 close and 0 releases.
    int closeCalls;
    int releaseCalls;
};

// The rows follow the order of the close: oscillator release, system close, system release.
constexpr CloseFailure kCloseFailures[] = {
    {Call::DSPRelease, FMOD_ERR_INVALID_HANDLE, "FMOD error! (32) An invalid object handle was used. \n", 0, 0},
    {Call::SystemClose, FMOD_ERR_MEMORY, "FMOD error! (36) Not enough memory or resources. \n", 1, 0},
    {Call::SystemRelease, FMOD_ERR_UNINITIALIZED,
     "FMOD error! (29) FMOD was not initialized correctly to support this function. \n", 1, 1},
};

TEST_F(AudioLifetime, FailedCloseStepShowsOneBoxAndSkipsTheRest) {
    for (const auto& failure : kCloseFailures) {
        SCOPED_TRACE(::testing::Message() << "call " << static_cast<int>(failure.call));
        FMOD::testing::reset();
        AudioEngineMembers members;
        RecordingSink boxes;
        ASSERT_TRUE(openAudioEngine(members, boxes, noSound()));

        FMOD::testing::failCall(failure.call, failure.code, 1);
        closeAudioEngine(members, boxes);
        EXPECT_EQ(members.m_result, failure.code);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].kind, BoxKind::AudioError);
        EXPECT_EQ(boxes.boxes[0].text, failure.box);
        // The oscillator's release comes first, so it is called once whichever step fails.
        EXPECT_EQ(callCount(Call::DSPRelease), 1);
        EXPECT_EQ(callCount(Call::SystemClose), failure.closeCalls);
        EXPECT_EQ(callCount(Call::SystemRelease), failure.releaseCalls);

        // Whatever the sequence skipped is still alive; free it so the next case starts clean.
        FMOD::testing::reset();
        // A call that was made to fail did no work, so it is repeated here together with those
        // skipped after it. A failed DSPRelease needs all three calls, a failed SystemClose the
        // last two, and a failed SystemRelease just the last, which therefore has no condition.
        if (failure.call == Call::DSPRelease) {
            EXPECT_EQ(FMOD_DSP_Release(members.m_oscillator), FMOD_OK);
        }
        if (failure.call != Call::SystemRelease) {
            EXPECT_EQ(FMOD_System_Close(members.m_system), FMOD_OK);
        }
        EXPECT_EQ(FMOD_System_Release(members.m_system), FMOD_OK);
    }
}

}  // namespace
}  // namespace quorvel
