// The contract of each engine call: results, wrong states, refused values.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "EngineTestSupport.h"
#include "engine/AudioEngine.h"
#include "engine/EngineTesting.h"

namespace {

using quorvel::enginetest::tempPath;

// Pins down the result codes of calls on the engine's system, DSP and channel objects and, where
// it matters, the value read back afterwards. Tests on the fixture get a created but unopened
// system and open it themselves, so setup calls can be tried both before and after init. Value
// checks run through tables that pair an input with its expected result; the parameter and channel
// loops first restore a known value, so that a refused write which still stored something would
// show. The handle tests at the end use their own systems or none, and reach null or released
// objects through the free functions.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Infinity and NaN need rows of their own: NaN compares false with any bound, so a check written
// as "below the minimum or above the maximum" lets it through, and infinity would pass for a value
// that is merely too large and get clamped.
constexpr float kInf = std::numeric_limits<float>::infinity();

// A created, not yet initialised system with the offline writer chosen.
class EngineApi : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body but still run TearDown, which copes with
    // a null m_system because releasing null returns FMOD_OK.
    void SetUp() override {
        ASSERT_EQ(FMOD_System_Create(&m_system), FMOD_OK);
        ASSERT_NE(m_system, nullptr);
        ASSERT_EQ(m_system->setOutput(FMOD_OUTPUTTYPE_WAVWRITER_NRT), FMOD_OK);
    }
    // The system is released before the file is removed, so the writer is finished with it by
    // then. DSPs a test created need no release of their own, as they go with the system.
    void TearDown() override {
        EXPECT_EQ(FMOD_System_Release(m_system), FMOD_OK);
        std::error_code ignored;
        // The error_code overload does not throw, and many tests leave no file behind because they
        // don't open the writer.
        std::filesystem::remove(m_path, ignored);
    }
    // Returns the result instead of asserting it, so a test can also expect a refusal, as the
    // second init in the wrong-state test does. The path goes in through data() because the
    // parameter is a non-const pointer.
    FMOD_RESULT init(int channels = 32) { return m_system->init(channels, FMOD_INIT_NORMAL, m_path.data()); }

    FMOD::System* m_system = nullptr;
    // A member rather than a temporary, so the buffer handed to init stays valid until TearDown
    // has run.
    std::string m_path = tempPath("api.wav");
};

TEST_F(EngineApi, ReportsAVersionTheProgramAccepts) {
    unsigned int version = 0;
    ASSERT_EQ(m_system->getVersion(&version), FMOD_OK);
    EXPECT_EQ(version, FMOD_VERSION);
    // The equality above only ties the library to its header; this bound still fails if both were
    // lowered together.
    EXPECT_GE(version, 0x40302u);
    EXPECT_EQ(m_system->getVersion(nullptr), FMOD_ERR_INVALID_PARAM);
}

TEST_F(EngineApi, CreateNeedsAnAddress) { EXPECT_EQ(FMOD_System_Create(nullptr), FMOD_ERR_INVALID_PARAM); }

// Walks one system through created, open, closed and open again, with the same DSP used in both
// open periods.
TEST_F(EngineApi, CallsInTheWrongStateAreRefused) {
    FMOD::DSP* dsp = nullptr;
    ASSERT_EQ(m_system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &dsp), FMOD_OK);  // allowed before init
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(m_system->update(), FMOD_ERR_UNINITIALIZED);
    EXPECT_EQ(m_system->playDSP(FMOD_CHANNEL_REUSE, dsp, true, &channel), FMOD_ERR_UNINITIALIZED);
    // The pointer was null before the refused play, so this shows that no handle was handed out
    // along with the error.
    EXPECT_EQ(channel, nullptr);
    EXPECT_EQ(m_system->close(), FMOD_OK);  // closing what was never opened does nothing

    ASSERT_EQ(init(), FMOD_OK);
    EXPECT_EQ(init(), FMOD_ERR_INITIALIZED);
    // These three calls pass values that are accepted on an unopened system, so the open state is
    // the only ground for refusing them.
    EXPECT_EQ(m_system->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_ERR_INITIALIZED);
    EXPECT_EQ(m_system->setSoftwareFormat(44100), FMOD_ERR_INITIALIZED);
    EXPECT_EQ(m_system->setDSPBufferSize(512, 2), FMOD_ERR_INITIALIZED);
    EXPECT_EQ(m_system->update(), FMOD_OK);
    EXPECT_EQ(m_system->playDSP(FMOD_CHANNEL_REUSE, dsp, true, &channel), FMOD_OK);

    // After close the system can be set up and opened again, and its DSP plays again.
    ASSERT_EQ(m_system->close(), FMOD_OK);
    EXPECT_EQ(m_system->update(), FMOD_ERR_UNINITIALIZED);
    EXPECT_EQ(m_system->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    // A null path is fine here because the output is now the silent one; with the writer selected
    // the same argument is refused, as the setup table shows.
    ASSERT_EQ(m_system->init(4, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    // Clears the handle left from before the close, so the check below can only pass if the new
    // play filled it in.
    channel = nullptr;
    EXPECT_EQ(m_system->playDSP(FMOD_CHANNEL_REUSE, dsp, false, &channel), FMOD_OK);
    EXPECT_NE(channel, nullptr);
}

struct SetupCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; the
    // system comes in as the argument.
    FMOD_RESULT (*call)(FMOD::System*);
    FMOD_RESULT expected;
};

// Limits are bracketed by the last accepted and first refused value: rates 8000 to 192000, blocks
// of 16 to 8192 frames, 1 to 16 blocks, and cue frames up to 2^31 - 1. The rows share one system,
// so accepted settings carry over to later rows. The row without a path relies on the writer
// chosen in SetUp still being selected, which holds because the output types tried before it are
// refused.
const SetupCase kSetupCases[] = {
    {"unknown output type", [](FMOD::System* s) { return s->setOutput(static_cast<FMOD_OUTPUTTYPE>(7)); }, FMOD_ERR_PLUGIN_MISSING},
    {"negative output type", [](FMOD::System* s) { return s->setOutput(static_cast<FMOD_OUTPUTTYPE>(-1)); }, FMOD_ERR_PLUGIN_MISSING},
    {"rate too low", [](FMOD::System* s) { return s->setSoftwareFormat(7999); }, FMOD_ERR_INVALID_PARAM},
    {"rate too high", [](FMOD::System* s) { return s->setSoftwareFormat(192001); }, FMOD_ERR_INVALID_PARAM},
    {"lowest rate", [](FMOD::System* s) { return s->setSoftwareFormat(8000); }, FMOD_OK},
    {"highest rate", [](FMOD::System* s) { return s->setSoftwareFormat(192000); }, FMOD_OK},
    {"block too short", [](FMOD::System* s) { return s->setDSPBufferSize(15, 2); }, FMOD_ERR_INVALID_PARAM},
    {"block too long", [](FMOD::System* s) { return s->setDSPBufferSize(8193, 2); }, FMOD_ERR_INVALID_PARAM},
    {"no blocks", [](FMOD::System* s) { return s->setDSPBufferSize(256, 0); }, FMOD_ERR_INVALID_PARAM},
    {"too many blocks", [](FMOD::System* s) { return s->setDSPBufferSize(256, 17); }, FMOD_ERR_INVALID_PARAM},
    {"smallest buffer", [](FMOD::System* s) { return s->setDSPBufferSize(16, 1); }, FMOD_OK},
    {"largest buffer", [](FMOD::System* s) { return s->setDSPBufferSize(8192, 16); }, FMOD_OK},
    {"no channels", [](FMOD::System* s) { return s->init(0, FMOD_INIT_NORMAL, nullptr); }, FMOD_ERR_INVALID_PARAM},
    {"too many channels", [](FMOD::System* s) { return s->init(4094, FMOD_INIT_NORMAL, nullptr); }, FMOD_ERR_INVALID_PARAM},
    {"writer without a path", [](FMOD::System* s) { return s->init(32, FMOD_INIT_NORMAL, nullptr); }, FMOD_ERR_INVALID_PARAM},
    {"cues without frames", [](FMOD::System* s) { return s->setFileCues(nullptr, 2); }, FMOD_ERR_INVALID_PARAM},
    {"negative cue count", [](FMOD::System* s) { unsigned long long f = 0; return s->setFileCues(&f, -1); }, FMOD_ERR_INVALID_PARAM},
    {"cue past 2^31", [](FMOD::System* s) { unsigned long long f[] = {0, 1ull << 31}; return s->setFileCues(f, 2); }, FMOD_ERR_INVALID_PARAM},
    {"cues", [](FMOD::System* s) { unsigned long long f[] = {0, (1ull << 31) - 1}; return s->setFileCues(f, 2); }, FMOD_OK},
    {"no cues", [](FMOD::System* s) { return s->setFileCues(nullptr, 0); }, FMOD_OK},
};

TEST_F(EngineApi, SetupValuesAreChecked) {
    for (const SetupCase& c : kSetupCases) {
        EXPECT_EQ(c.call(m_system), c.expected) << c.name;
    }
    // None of the refused calls opened the system.
    EXPECT_EQ(m_system->update(), FMOD_ERR_UNINITIALIZED);
}

// Unlike setVolume and setPan, which clamp finite values, this setter refuses anything outside -1
// to 1; both ends are included.
TEST_F(EngineApi, OutputLevelsAreMinusOneToOne) {
    ASSERT_EQ(init(), FMOD_OK);
    FMOD::DSP* dsp = nullptr;
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &dsp), FMOD_OK);
    ASSERT_EQ(m_system->playDSP(FMOD_CHANNEL_REUSE, dsp, true, &channel), FMOD_OK);
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Each side is spoiled in turn while the other stays valid, so checking only one of them would
    // fail a row: 1.0001 and NaN on the left, -1.5 and NaN on the right.
    const struct {
        float left, right;
        FMOD_RESULT expected;
    } cases[] = {{1, -1, FMOD_OK}, {0, 1, FMOD_OK}, {-1, 0, FMOD_OK}, {1.0001f, 1, FMOD_ERR_INVALID_PARAM},
                 {1, -1.5f, FMOD_ERR_INVALID_PARAM}, {kNaN, 1, FMOD_ERR_INVALID_PARAM}, {1, kNaN, FMOD_ERR_INVALID_PARAM}};
    for (const auto& c : cases) {
        EXPECT_EQ(channel->setOutputLevels(c.left, c.right), c.expected) << c.left << ", " << c.right;
    }
    // The free form is used because calling a member function through a null pointer is undefined
    // in C++.
    EXPECT_EQ(FMOD_Channel_SetOutputLevels(nullptr, 1, 1), FMOD_ERR_INVALID_HANDLE);
}

TEST_F(EngineApi, SoftwareFormatIsTheMixRate) {
    ASSERT_EQ(m_system->setSoftwareFormat(44100), FMOD_OK);
    ASSERT_EQ(init(), FMOD_OK);
    int rate = 0;
    ASSERT_EQ(m_system->getSoftwareFormat(&rate), FMOD_OK);
    EXPECT_EQ(rate, 44100);
    FMOD::DSP* dsp = nullptr;
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &dsp), FMOD_OK);
    ASSERT_EQ(m_system->playDSP(FMOD_CHANNEL_REUSE, dsp, true, &channel), FMOD_OK);
    float frequency = 0.0f;
    ASSERT_EQ(channel->getFrequency(&frequency), FMOD_OK);
    // The channel reports the rate of the mix, not the pitch of the oscillator, whose untouched
    // rate would read 220. Exact comparison works because a float holds 44100 exactly.
    EXPECT_EQ(frequency, 44100.0f);
}

TEST_F(EngineApi, OnlyTheOscillatorCanBeCreated) {
    ASSERT_EQ(init(), FMOD_OK);
    // The cast lets numbers outside the enumeration reach the check, so unknown types must come
    // back as an error and leave the pointer null.
    for (int type : {0, 1, 3, 99, -1}) {
        FMOD::DSP* dsp = nullptr;
        EXPECT_EQ(m_system->createDSPByType(static_cast<FMOD_DSP_TYPE>(type), &dsp), FMOD_ERR_PLUGIN_MISSING) << type;
        EXPECT_EQ(dsp, nullptr);
    }
    EXPECT_EQ(m_system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, nullptr), FMOD_ERR_INVALID_PARAM);
}

// One DSP parameter write: what is passed, what comes back, and the value kept.
struct ParameterCase {
    int index;
    float value;
    FMOD_RESULT expected;
    float kept;  // the parameter's value afterwards (set before to `before`)
};

TEST_F(EngineApi, OscillatorParametersAreChecked) {
    ASSERT_EQ(init(), FMOD_OK);
    FMOD::DSP* dsp = nullptr;
    ASSERT_EQ(m_system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &dsp), FMOD_OK);
    // Neither default is -1, so a getter that returned FMOD_OK without writing would be caught.
    // The defaults are read before the loop below overwrites them.
    float value = -1.0f;
    ASSERT_EQ(dsp->getParameter(FMOD_DSP_OSCILLATOR_RATE, &value), FMOD_OK);
    EXPECT_EQ(value, 220.0f) << "default rate";
    ASSERT_EQ(dsp->getParameter(FMOD_DSP_OSCILLATOR_TYPE, &value), FMOD_OK);
    EXPECT_EQ(value, 0.0f) << "default type";

    // Both starting values are valid and appear in no row, so a refused write that was stored
    // anyway can't go unnoticed. Type 2 has no row of its own for that reason, but the loop
    // asserts on each pass that it is accepted.
    constexpr float kTypeBefore = 2.0f;
    constexpr float kRateBefore = 1234.5f;
    // Types are whole numbers from 0 to 7 without 3, and are not rounded: 4.0001 is refused, not
    // taken as 4. Rates run from 0 to 22000 with both ends included. Floats near 22000 are 1/512
    // apart, so 22000.002 becomes 22000.001953125, the very next float above the limit, and must
    // already fail.
    const ParameterCase cases[] = {
        {FMOD_DSP_OSCILLATOR_TYPE, 0.0f, FMOD_OK, 0.0f},
        {FMOD_DSP_OSCILLATOR_TYPE, 1.0f, FMOD_OK, 1.0f},
        {FMOD_DSP_OSCILLATOR_TYPE, 4.0f, FMOD_OK, 4.0f},
        {FMOD_DSP_OSCILLATOR_TYPE, 5.0f, FMOD_OK, 5.0f},
        {FMOD_DSP_OSCILLATOR_TYPE, 6.0f, FMOD_OK, 6.0f},
        {FMOD_DSP_OSCILLATOR_TYPE, 7.0f, FMOD_OK, 7.0f},
        {FMOD_DSP_OSCILLATOR_TYPE, 3.0f, FMOD_ERR_INVALID_PARAM, kTypeBefore},
        {FMOD_DSP_OSCILLATOR_TYPE, 0.5f, FMOD_ERR_INVALID_PARAM, kTypeBefore},
        {FMOD_DSP_OSCILLATOR_TYPE, 4.0001f, FMOD_ERR_INVALID_PARAM, kTypeBefore},
        {FMOD_DSP_OSCILLATOR_TYPE, -1.0f, FMOD_ERR_INVALID_PARAM, kTypeBefore},
        {FMOD_DSP_OSCILLATOR_TYPE, 8.0f, FMOD_ERR_INVALID_PARAM, kTypeBefore},
        {FMOD_DSP_OSCILLATOR_TYPE, 6.5f, FMOD_ERR_INVALID_PARAM, kTypeBefore},
        {FMOD_DSP_OSCILLATOR_TYPE, kNaN, FMOD_ERR_INVALID_PARAM, kTypeBefore},
        {FMOD_DSP_OSCILLATOR_TYPE, kInf, FMOD_ERR_INVALID_PARAM, kTypeBefore},
        {FMOD_DSP_OSCILLATOR_RATE, 440.0f, FMOD_OK, 440.0f},
        {FMOD_DSP_OSCILLATOR_RATE, 0.0f, FMOD_OK, 0.0f},
        {FMOD_DSP_OSCILLATOR_RATE, 22000.0f, FMOD_OK, 22000.0f},
        {FMOD_DSP_OSCILLATOR_RATE, 22000.002f, FMOD_ERR_INVALID_PARAM, kRateBefore},
        {FMOD_DSP_OSCILLATOR_RATE, -0.001f, FMOD_ERR_INVALID_PARAM, kRateBefore},
        {FMOD_DSP_OSCILLATOR_RATE, kNaN, FMOD_ERR_INVALID_PARAM, kRateBefore},
        {FMOD_DSP_OSCILLATOR_RATE, kInf, FMOD_ERR_INVALID_PARAM, kRateBefore},
        {FMOD_DSP_OSCILLATOR_RATE, -kInf, FMOD_ERR_INVALID_PARAM, kRateBefore},
    };
    for (const ParameterCase& c : cases) {
        // Both parameters are reset on each pass, so no row depends on the one before. For type
        // 3.0 the write is refused and the read below must still give 2.0.
        ASSERT_EQ(dsp->setParameter(FMOD_DSP_OSCILLATOR_TYPE, kTypeBefore), FMOD_OK);
        ASSERT_EQ(dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, kRateBefore), FMOD_OK);
        EXPECT_EQ(dsp->setParameter(c.index, c.value), c.expected) << "index " << c.index << " value " << c.value;
        float now = -1.0f;
        // No update runs between the write and this read, so the getter has to show a new value at
        // once, before the mixer picks it up.
        ASSERT_EQ(dsp->getParameter(c.index, &now), FMOD_OK);
        EXPECT_EQ(now, c.kept) << "index " << c.index << " value " << c.value;
    }
    // The value 1.0 is valid as a type and as a rate, which leaves the index as the only reason
    // for refusal.
    for (int index : {-1, 2, 7}) {
        EXPECT_EQ(dsp->setParameter(index, 1.0f), FMOD_ERR_INVALID_PARAM) << index;
        EXPECT_EQ(dsp->getParameter(index, &value), FMOD_ERR_INVALID_PARAM) << index;
    }
    EXPECT_EQ(dsp->getParameter(FMOD_DSP_OSCILLATOR_RATE, nullptr), FMOD_ERR_INVALID_PARAM);
}

// One channel setter: the value passed, the result, and what the getter then reads
// (starting from `before`).
struct ChannelValueCase {
    float value;
    FMOD_RESULT expected;
    // Differs from the value passed when the setter clamps, even though the result is FMOD_OK.
    float reads;
};

// Finite values out of range succeed and are clamped, while NaN and the infinities are refused and
// leave the old value in place.
TEST_F(EngineApi, ChannelVolumeAndPanAreCheckedAndClamped) {
    ASSERT_EQ(init(), FMOD_OK);
    FMOD::DSP* dsp = nullptr;
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &dsp), FMOD_OK);
    ASSERT_EQ(m_system->playDSP(FMOD_CHANNEL_REUSE, dsp, true, &channel), FMOD_OK);

    // No accepted row reads back 0.25, so a setter that returned FMOD_OK but did nothing would
    // fail. A float holds it exactly, which the equality checks need.
    constexpr float kVolumeBefore = 0.25f;
    // Volume is held to 0 to 1: 1.5 reads back as 1 and -0.2 as 0. Even 1e30 is clamped because it
    // is finite, whereas infinity is an error.
    const ChannelValueCase volumes[] = {
        {0.5f, FMOD_OK, 0.5f},   {1.0f, FMOD_OK, 1.0f},    {1.5f, FMOD_OK, 1.0f},
        {1e30f, FMOD_OK, 1.0f},  {0.0f, FMOD_OK, 0.0f},    {-0.2f, FMOD_OK, 0.0f},
        {kNaN, FMOD_ERR_INVALID_PARAM, kVolumeBefore},     {kInf, FMOD_ERR_INVALID_PARAM, kVolumeBefore},
        {-kInf, FMOD_ERR_INVALID_PARAM, kVolumeBefore},
    };
    for (const ChannelValueCase& c : volumes) {
        ASSERT_EQ(channel->setVolume(kVolumeBefore), FMOD_OK);
        EXPECT_EQ(channel->setVolume(c.value), c.expected) << c.value;
        float now = -1.0f;
        ASSERT_EQ(channel->getVolume(&now), FMOD_OK);
        EXPECT_EQ(now, c.reads) << c.value;
    }

    constexpr float kPanBefore = 0.25f;
    // Pan is held to -1 to 1, so 2 reads back as 1 and -3 as -1.
    const ChannelValueCase pans[] = {
        {0.0f, FMOD_OK, 0.0f},   {-0.75f, FMOD_OK, -0.75f}, {1.0f, FMOD_OK, 1.0f},
        {2.0f, FMOD_OK, 1.0f},   {-3.0f, FMOD_OK, -1.0f},
        {kNaN, FMOD_ERR_INVALID_PARAM, kPanBefore},         {kInf, FMOD_ERR_INVALID_PARAM, kPanBefore},
    };
    for (const ChannelValueCase& c : pans) {
        ASSERT_EQ(channel->setPan(kPanBefore), FMOD_OK);
        EXPECT_EQ(channel->setPan(c.value), c.expected) << c.value;
        // Starts at -9 rather than the -1 used for volume, because -1 is a real pan value and
        // would hide a getter that wrote nothing.
        float now = -9.0f;
        ASSERT_EQ(channel->getPan(&now), FMOD_OK);
        EXPECT_EQ(now, c.reads) << c.value;
    }

    // Starts as false, so the true expected below has to come from the getter. The channel has
    // been paused since playDSP was called with true.
    bool paused = false;
    ASSERT_EQ(channel->getPaused(&paused), FMOD_OK);
    EXPECT_TRUE(paused) << "played paused";
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    ASSERT_EQ(channel->getPaused(&paused), FMOD_OK);
    EXPECT_FALSE(paused);

    // The handle is valid here, so a null destination gives FMOD_ERR_INVALID_PARAM; a null handle
    // gives FMOD_ERR_INVALID_HANDLE instead.
    EXPECT_EQ(channel->getVolume(nullptr), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->getPan(nullptr), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->getFrequency(nullptr), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->getPaused(nullptr), FMOD_ERR_INVALID_PARAM);
}

// Every free form on a null handle: closing and releasing do nothing and succeed,
// everything else reports an invalid handle.
struct NullCase {
    const char* name;
    FMOD_RESULT (*call)();
    FMOD_RESULT expected;
};

// Destinations for the getters in the table. The lambdas must stay capture-free to convert to
// function pointers, so they write to variables at namespace scope; the values are not looked at.
float g_float = 0.0f;
bool g_bool = false;
int g_int = 0;
unsigned int g_unsigned = 0;

// Getter rows pass a real destination, so the error can only come from the null handle. A new free
// function needs a row here, since nothing else adds it to the check.
const NullCase kNullCases[] = {
    {"DSP_Release", [] { return FMOD_DSP_Release(nullptr); }, FMOD_OK},
    {"System_Close", [] { return FMOD_System_Close(nullptr); }, FMOD_OK},
    {"System_Release", [] { return FMOD_System_Release(nullptr); }, FMOD_OK},
    {"System_GetVersion", [] { return FMOD_System_GetVersion(nullptr, &g_unsigned); }, FMOD_ERR_INVALID_HANDLE},
    {"System_SetOutput", [] { return FMOD_System_SetOutput(nullptr, FMOD_OUTPUTTYPE_NOSOUND); }, FMOD_ERR_INVALID_HANDLE},
    {"System_SetSoftwareFormat", [] { return FMOD_System_SetSoftwareFormat(nullptr, 48000); }, FMOD_ERR_INVALID_HANDLE},
    {"System_GetSoftwareFormat", [] { return FMOD_System_GetSoftwareFormat(nullptr, &g_int); }, FMOD_ERR_INVALID_HANDLE},
    {"System_SetDSPBufferSize", [] { return FMOD_System_SetDSPBufferSize(nullptr, 256, 2); }, FMOD_ERR_INVALID_HANDLE},
    {"System_Init", [] { return FMOD_System_Init(nullptr, 32, 0, nullptr); }, FMOD_ERR_INVALID_HANDLE},
    {"System_Update", [] { return FMOD_System_Update(nullptr); }, FMOD_ERR_INVALID_HANDLE},
    {"System_CreateDSPByType", [] {
         FMOD::DSP* dsp = nullptr;
         return FMOD_System_CreateDSPByType(nullptr, FMOD_DSP_TYPE_OSCILLATOR, &dsp);
     }, FMOD_ERR_INVALID_HANDLE},
    {"System_PlayDSP", [] {
         FMOD::Channel* channel = nullptr;
         return FMOD_System_PlayDSP(nullptr, FMOD_CHANNEL_REUSE, nullptr, true, &channel);
     }, FMOD_ERR_INVALID_HANDLE},
    {"Channel_SetVolume", [] { return FMOD_Channel_SetVolume(nullptr, 0.5f); }, FMOD_ERR_INVALID_HANDLE},
    {"Channel_GetVolume", [] { return FMOD_Channel_GetVolume(nullptr, &g_float); }, FMOD_ERR_INVALID_HANDLE},
    {"Channel_SetPaused", [] { return FMOD_Channel_SetPaused(nullptr, true); }, FMOD_ERR_INVALID_HANDLE},
    {"Channel_GetPaused", [] { return FMOD_Channel_GetPaused(nullptr, &g_bool); }, FMOD_ERR_INVALID_HANDLE},
    {"Channel_SetPan", [] { return FMOD_Channel_SetPan(nullptr, 0.0f); }, FMOD_ERR_INVALID_HANDLE},
    {"Channel_GetPan", [] { return FMOD_Channel_GetPan(nullptr, &g_float); }, FMOD_ERR_INVALID_HANDLE},
    {"Channel_GetFrequency", [] { return FMOD_Channel_GetFrequency(nullptr, &g_float); }, FMOD_ERR_INVALID_HANDLE},
    {"Channel_Stop", [] { return FMOD_Channel_Stop(nullptr); }, FMOD_ERR_INVALID_HANDLE},
    {"DSP_SetParameter", [] { return FMOD_DSP_SetParameter(nullptr, 1, 440.0f); }, FMOD_ERR_INVALID_HANDLE},
    {"DSP_GetParameter", [] { return FMOD_DSP_GetParameter(nullptr, 1, &g_float); }, FMOD_ERR_INVALID_HANDLE},
};

// Needs no fixture, as no system has to exist for these calls.
TEST(EngineNullHandles, CloseAndReleaseSucceedEverythingElseIsInvalid) {
    for (const NullCase& c : kNullCases) {
        EXPECT_EQ(c.call(), c.expected) << c.name;
    }
}

// Once an object is released, its pointer is passed only to free functions: a member call through
// a dangling pointer would be undefined in C++, so the test could not tell a refusal from luck.
TEST(EngineStaleHandles, CallsAfterReleaseAreInvalidAndDoNotCrash) {
    const std::string path = tempPath("stale.wav");
    FMOD::System* system = nullptr;
    FMOD::DSP* kept = nullptr;
    FMOD::DSP* released = nullptr;
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_WAVWRITER_NRT), FMOD_OK);
    // The cast is needed because init takes a non-const pointer. The string outlives the system
    // and is used again to read the file back.
    ASSERT_EQ(system->init(32, FMOD_INIT_NORMAL, const_cast<char*>(path.c_str())), FMOD_OK);
    ASSERT_EQ(system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &kept), FMOD_OK);
    // Two DSPs cover two ways to end: this one is released on its own, the other is left for the
    // system to take along.
    ASSERT_EQ(system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &released), FMOD_OK);
    ASSERT_EQ(system->playDSP(FMOD_CHANNEL_REUSE, released, false, &channel), FMOD_OK);
    // Updates once with the DSP playing unpaused, so the release that follows hits one in use
    // rather than an idle one.
    ASSERT_EQ(system->update(), FMOD_OK);

    // A released DSP answers nothing, and releasing it twice is refused; its
    // channel stays usable but silent.
    ASSERT_EQ(released->release(), FMOD_OK);
    EXPECT_EQ(FMOD_DSP_SetParameter(released, FMOD_DSP_OSCILLATOR_RATE, 100.0f), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(FMOD_DSP_Release(released), FMOD_ERR_INVALID_HANDLE);
    FMOD::Channel* again = nullptr;
    // The system is still open and a free channel is asked for, so the refusal is down to the
    // released DSP.
    EXPECT_EQ(system->playDSP(FMOD_CHANNEL_FREE, released, false, &again), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(channel->setVolume(0.5f), FMOD_OK);
    // The mix has to cope with a channel whose DSP is gone.
    EXPECT_EQ(system->update(), FMOD_OK);

    // Releasing the system releases its DSPs and ends its channels.
    ASSERT_EQ(FMOD_System_Release(system), FMOD_OK);
    float value = 0.0f;
    // This DSP was not released by itself, so the error shows that the system's release ended it.
    EXPECT_EQ(FMOD_DSP_SetParameter(kept, FMOD_DSP_OSCILLATOR_RATE, 100.0f), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(FMOD_DSP_GetParameter(kept, FMOD_DSP_OSCILLATOR_RATE, &value), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(FMOD_DSP_Release(kept), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(FMOD_Channel_SetVolume(channel, 0.5f), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(FMOD_Channel_GetFrequency(channel, &value), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(FMOD_Channel_SetPaused(channel, true), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(FMOD_System_Update(system), FMOD_ERR_INVALID_HANDLE);
    // Close and release succeed on null but not on a stale pointer, so an owner that may release
    // twice has to set its pointer to null after the first time.
    EXPECT_EQ(FMOD_System_Close(system), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(FMOD_System_Release(system), FMOD_ERR_INVALID_HANDLE);

    // No close was called, so release alone must have left a complete, readable file.
    const auto wav = quorvel::enginetest::readWav(path);
    EXPECT_TRUE(wav.valid) << wav.error;
    // This overload throws on a file system error, unlike the one in TearDown; a file that is
    // merely missing is not an error.
    std::filesystem::remove(path);
}

// Close ends less than release does: channel handles become invalid, but the system and its DSPs
// live on and must still be released.
TEST(EngineStaleHandles, ChannelsEndWithClose) {
    const std::string path = tempPath("close.wav");
    FMOD::System* system = nullptr;
    FMOD::DSP* dsp = nullptr;
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_WAVWRITER_NRT), FMOD_OK);
    ASSERT_EQ(system->init(32, FMOD_INIT_NORMAL, const_cast<char*>(path.c_str())), FMOD_OK);
    ASSERT_EQ(system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &dsp), FMOD_OK);
    // Played paused, so the channel can't have ended by itself before the close.
    ASSERT_EQ(system->playDSP(FMOD_CHANNEL_REUSE, dsp, true, &channel), FMOD_OK);
    ASSERT_EQ(system->close(), FMOD_OK);
    EXPECT_EQ(FMOD_Channel_SetPaused(channel, false), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, 440.0f), FMOD_OK) << "the DSP outlives close";
    // The DSP goes before the system, because after the system's release its handle would be
    // refused.
    EXPECT_EQ(dsp->release(), FMOD_OK);
    EXPECT_EQ(system->release(), FMOD_OK);
    std::filesystem::remove(path);
}

}  // namespace
