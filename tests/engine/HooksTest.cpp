// The test hooks: injected failures, the reported version and the call counts.

#include <gtest/gtest.h>

#include <filesystem>

#include "EngineTestSupport.h"
#include "engine/AudioEngine.h"
#include "engine/EngineTesting.h"

namespace {

using FMOD::testing::Call;

// The hooks take no system argument, so a failure, version or count left by one test would carry
// into the next; the fixture therefore resets them before and after each test. A test opens the
// offline writer, arms a hook, calls the engine and checks both the result and what stayed
// unchanged. The handle and the file path belong to the fixture, which releases and removes them.
class EngineHooks : public ::testing::Test {
protected:
    void SetUp() override { FMOD::testing::reset(); }
    // The reset comes first so that a failure still armed cannot reach the release. The handle is
    // null here when a test created no system, and the error code overload keeps a failed removal
    // from throwing.
    void TearDown() override {
        FMOD::testing::reset();
        FMOD_System_Release(m_system);
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    // Stops short of init, so a test can still arm an init failure or read the version beforehand.
    FMOD_RESULT openWriter() {
        FMOD_RESULT r = FMOD_System_Create(&m_system);
        if (r == FMOD_OK) {
            r = m_system->setOutput(FMOD_OUTPUTTYPE_WAVWRITER_NRT);
        }
        return r;
    }
    FMOD_RESULT init() { return m_system->init(32, FMOD_INIT_NORMAL, m_path.data()); }

    FMOD::System* m_system = nullptr;
    std::string m_path = quorvel::enginetest::tempPath("hooks.wav");
};

TEST_F(EngineHooks, AFailedCallDoesNothingElse) {
    ASSERT_EQ(openWriter(), FMOD_OK);
    // Without a count the failure stands until the reset, so both init calls below get it.
    FMOD::testing::failCall(Call::SystemInit, FMOD_ERR_OUTPUT_INIT);
    EXPECT_EQ(init(), FMOD_ERR_OUTPUT_INIT);
    EXPECT_EQ(init(), FMOD_ERR_OUTPUT_INIT) << "a negative count fails every call";
    EXPECT_EQ(m_system->update(), FMOD_ERR_UNINITIALIZED) << "the failed init opened nothing";
    EXPECT_FALSE(std::filesystem::exists(m_path));

    FMOD::testing::reset();
    ASSERT_EQ(init(), FMOD_OK);
    FMOD::DSP* dsp = nullptr;
    ASSERT_EQ(m_system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &dsp), FMOD_OK);
    FMOD::testing::failCall(Call::DSPSetParameter, FMOD_ERR_MEMORY);
    EXPECT_EQ(dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, 880.0f), FMOD_ERR_MEMORY);
    // Starts at neither 220 nor 880, so the check below shows that the read wrote it and that the
    // refused 880 never reached the oscillator.
    float rate = 0.0f;
    ASSERT_EQ(dsp->getParameter(FMOD_DSP_OSCILLATOR_RATE, &rate), FMOD_OK);
    EXPECT_EQ(rate, 220.0f);

    // A failed create writes no handle.
    FMOD::testing::failCall(Call::SystemCreateDSPByType, FMOD_ERR_MEMORY);
    FMOD::DSP* other = nullptr;
    EXPECT_EQ(m_system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &other), FMOD_ERR_MEMORY);
    EXPECT_EQ(other, nullptr);
    FMOD::System* second = nullptr;
    FMOD::testing::failCall(Call::SystemCreate, FMOD_ERR_MEMORY);
    EXPECT_EQ(FMOD_System_Create(&second), FMOD_ERR_MEMORY);
    EXPECT_EQ(second, nullptr);
}

TEST_F(EngineHooks, ALimitedFailureIsUsedUp) {
    ASSERT_EQ(openWriter(), FMOD_OK);
    ASSERT_EQ(init(), FMOD_OK);
    // With a count of 2, the first two updates return 66 and the third runs normally.
    FMOD::testing::failCall(Call::SystemUpdate, 66, 2);
    EXPECT_EQ(m_system->update(), 66);
    EXPECT_EQ(m_system->update(), 66);
    EXPECT_EQ(m_system->update(), FMOD_OK);
    EXPECT_EQ(FMOD::testing::callCount(Call::SystemUpdate), 3) << "failed calls count too";
}

// The null check wins over an armed failure: neither call returns the memory error, and releasing
// null still succeeds.
TEST_F(EngineHooks, ANullHandleKeepsItsOwnCode) {
    FMOD::testing::failCall(Call::DSPRelease, FMOD_ERR_MEMORY);
    FMOD::testing::failCall(Call::ChannelSetVolume, FMOD_ERR_MEMORY);
    EXPECT_EQ(FMOD_DSP_Release(nullptr), FMOD_OK);
    EXPECT_EQ(FMOD_Channel_SetVolume(nullptr, 1.0f), FMOD_ERR_INVALID_HANDLE);
}

TEST_F(EngineHooks, VersionCanBeOverriddenAndReset) {
    ASSERT_EQ(openWriter(), FMOD_OK);
    unsigned int version = 0;
    FMOD::testing::reportVersion(0x40301);
    ASSERT_EQ(m_system->getVersion(&version), FMOD_OK);
    EXPECT_EQ(version, 0x40301u);
    // The reset alone brings the real version back, on the same system.
    FMOD::testing::reset();
    ASSERT_EQ(m_system->getVersion(&version), FMOD_OK);
    EXPECT_EQ(version, FMOD_VERSION);
}

TEST_F(EngineHooks, CountsEachCallSeparately) {
    ASSERT_EQ(openWriter(), FMOD_OK);
    ASSERT_EQ(init(), FMOD_OK);
    FMOD::DSP* dsp = nullptr;
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &dsp), FMOD_OK);
    ASSERT_EQ(m_system->playDSP(FMOD_CHANNEL_REUSE, dsp, true, &channel), FMOD_OK);
    // Results are ignored because only the counts matter: five passes make five calls of each
    // setter.
    for (int i = 0; i < 5; ++i) {
        dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, 100.0f + i);
        channel->setVolume(0.5f);
    }
    channel->setPaused(false);
    FMOD_Channel_SetPaused(nullptr, false);  // a null-handle call is a call too
    EXPECT_EQ(FMOD::testing::callCount(Call::SystemCreate), 1);
    EXPECT_EQ(FMOD::testing::callCount(Call::SystemInit), 1);
    EXPECT_EQ(FMOD::testing::callCount(Call::SystemPlayDSP), 1);
    EXPECT_EQ(FMOD::testing::callCount(Call::DSPSetParameter), 5);
    EXPECT_EQ(FMOD::testing::callCount(Call::ChannelSetVolume), 5);
    EXPECT_EQ(FMOD::testing::callCount(Call::ChannelSetPaused), 2);
    // Neither playing nor setting anything counts as an update.
    EXPECT_EQ(FMOD::testing::callCount(Call::SystemUpdate), 0);
    FMOD::testing::reset();
    EXPECT_EQ(FMOD::testing::callCount(Call::DSPSetParameter), 0);
}

}  // namespace
