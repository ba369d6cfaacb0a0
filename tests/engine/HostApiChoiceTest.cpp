// The default output's host API, chosen by type whatever PortAudio's order, and the
// latency floor.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/output/HostApiChoice.h"

namespace {

using quorvel::engine::chooseOutputDevice;
using quorvel::engine::HostApiEntry;
using quorvel::engine::outputLatency;

// Passed in explicitly instead of calling preferredHostApis(), so the choice cases run the same on
// platforms where that list is empty.
constexpr std::array<PaHostApiTypeId, 3> kWindowsOrder{paWASAPI, paDirectSound, paMME};
// Matches no device index in the cases, so a result of 99 can only be the fallback.
constexpr PaDeviceIndex kFallback = 99;

// `apis` keeps the listing order, and paNoDevice marks a host API without an output. `name`
// becomes the test's suffix, so it must be unique within the suite.
struct ChoiceCase {
    const char* name;
    std::vector<HostApiEntry> apis;
    PaDeviceIndex expected;
};

class HostApiChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(HostApiChoiceTest, PicksTheFirstPreferredTypeWithAnOutput) {
    const ChoiceCase& c = GetParam();
    EXPECT_EQ(chooseOutputDevice(c.apis, kWindowsOrder, kFallback), c.expected);
}

// In OtherTypesIgnored, devices 8 and 4 belong to types outside kWindowsOrder, so MME's 6 wins
// though listed last. NoPreferredOutput returns 99 even though WDMKS offers device 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostApiChoiceTest,
    ::testing::Values(
        // PortAudio lists MME first on Windows; WASAPI wins all the same.
        ChoiceCase{"MmeListedFirst", {{paMME, 0}, {paDirectSound, 3}, {paWASAPI, 7}}, 7},
        ChoiceCase{"WasapiWithoutOutput", {{paMME, 0}, {paDirectSound, 3}, {paWASAPI, paNoDevice}}, 3},
        ChoiceCase{"OnlyMme", {{paMME, 2}}, 2},
        ChoiceCase{"DirectSoundBeforeMme", {{paDirectSound, 5}, {paMME, 1}}, 5},
        ChoiceCase{"NoPreferredOutput", {{paMME, paNoDevice}, {paWDMKS, 4}}, kFallback},
        ChoiceCase{"NoHostApis", {}, kFallback},
        ChoiceCase{"OtherTypesIgnored", {{paALSA, 8}, {paWDMKS, 4}, {paMME, 6}}, 6}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// Both entries have a usable device, so only the empty preference can lead to the fallback.
TEST(HostApiChoice, AnEmptyPreferenceKeepsTheFallback) {
    const std::vector<HostApiEntry> apis{{paWASAPI, 1}, {paMME, 0}};
    EXPECT_EQ(chooseOutputDevice(apis, {}, kFallback), kFallback);
}

TEST(HostApiChoice, WindowsPrefersWasapiThenDirectSoundThenMme) {
    const auto preference = quorvel::engine::preferredHostApis();
#ifdef _WIN32
    // Must be an ASSERT: a shorter list ends the test before the indexing below reads past its
    // end.
    ASSERT_EQ(preference.size(), 3u);
    EXPECT_EQ(preference[0], paWASAPI);
    EXPECT_EQ(preference[1], paDirectSound);
    EXPECT_EQ(preference[2], paMME);
#else
    EXPECT_TRUE(preference.empty());
#endif
}

// Latencies are in seconds, `rate` in frames per second.
struct LatencyCase {
    int blocks;
    int blockFrames;
    double rate;
    double deviceLow;
    double expected;
};

class OutputLatencyTest : public ::testing::TestWithParam<LatencyCase> {};

TEST_P(OutputLatencyTest, NeverBelowTheDevicesLowLatency) {
    const LatencyCase& c = GetParam();
    // The larger of blocks * blockFrames / rate and deviceLow is expected: 4 * 512 / 44100 is
    // about 46.4 ms, which beats a 10 ms floor. The comparison tolerates a few units of rounding.
    EXPECT_DOUBLE_EQ(outputLatency(c.blocks, c.blockFrames, c.rate, c.deviceLow), c.expected);
}

// The last case is the tie, where the floor equals the blocks' own duration.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputLatencyTest,
    ::testing::Values(
        LatencyCase{2, 256, 48000.0, 0.09, 0.09},          // MME: 90 ms beats 10.7 ms
        LatencyCase{2, 256, 48000.0, 0.0, 512.0 / 48000},  // no floor reported
        LatencyCase{4, 512, 44100.0, 0.01, 2048.0 / 44100},  // the blocks ask for more
        LatencyCase{2, 256, 48000.0, 512.0 / 48000, 512.0 / 48000}));

}  // namespace
