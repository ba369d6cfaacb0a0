// How playDSP chooses a channel: the reused slot, free channels, moves, the bound.

#include <gtest/gtest.h>

#include <filesystem>

#include "EngineTestSupport.h"
#include "engine/AudioEngine.h"

namespace {

using quorvel::enginetest::OfflineRender;

TEST(EngineSlots, ReuseWritesTheChannelAndPlaysOnItAgain) {
    OfflineRender render;
    FMOD::Channel* slot = nullptr;
    // The slot is null going in, so there is nothing to reuse and the engine has to take a free
    // channel and write it back.
    ASSERT_EQ(render.system->playDSP(FMOD_CHANNEL_REUSE, render.dsp, true, &slot), FMOD_OK);
    ASSERT_NE(slot, nullptr);
    FMOD::Channel* const first = slot;
    // Volume 0.3 and the unpaused state differ from what the second play must leave, so a channel
    // that kept its old settings would be caught below.
    ASSERT_EQ(slot->setVolume(0.3f), FMOD_OK);
    ASSERT_EQ(slot->setPaused(false), FMOD_OK);

    // Another DSP takes a different channel, so a reuse cannot land there by chance.
    FMOD::DSP* other = nullptr;
    FMOD::Channel* otherSlot = nullptr;
    ASSERT_EQ(render.system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &other), FMOD_OK);
    ASSERT_EQ(render.system->playDSP(FMOD_CHANNEL_REUSE, other, true, &otherSlot), FMOD_OK);
    EXPECT_NE(otherSlot, first);

    // The slot still holds the first channel here; it is an input to this call as well as an
    // output.
    ASSERT_EQ(render.system->playDSP(FMOD_CHANNEL_REUSE, render.dsp, true, &slot), FMOD_OK);
    EXPECT_EQ(slot, first);
    // A new play starts paused as asked, at full volume and centred.
    bool paused = false;
    // The starting values 0 and 9 are not the expected 1 and 0, so a getter that wrote nothing
    // would fail the checks.
    float volume = 0.0f;
    float pan = 9.0f;
    ASSERT_EQ(slot->getPaused(&paused), FMOD_OK);
    ASSERT_EQ(slot->getVolume(&volume), FMOD_OK);
    ASSERT_EQ(slot->getPan(&pan), FMOD_OK);
    EXPECT_TRUE(paused);
    EXPECT_EQ(volume, 1.0f);
    EXPECT_EQ(pan, 0.0f);
}

TEST(EngineSlots, FreeChannelsAreDistinctAndBounded) {
    // Two channels for three oscillators, so the third play has nowhere to go until one stops.
    OfflineRender render(48000, 256, 2);
    FMOD::DSP* dsps[3] = {render.dsp, nullptr, nullptr};
    ASSERT_EQ(render.system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &dsps[1]), FMOD_OK);
    ASSERT_EQ(render.system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &dsps[2]), FMOD_OK);
    FMOD::Channel* a = nullptr;
    FMOD::Channel* b = nullptr;
    FMOD::Channel* c = nullptr;
    ASSERT_EQ(render.system->playDSP(FMOD_CHANNEL_FREE, dsps[0], false, &a), FMOD_OK);
    // With a null slot, reuse falls back to a free channel, which must not be the one already
    // playing.
    ASSERT_EQ(render.system->playDSP(FMOD_CHANNEL_REUSE, dsps[1], false, &b), FMOD_OK);
    EXPECT_NE(a, b);
    EXPECT_EQ(render.system->playDSP(FMOD_CHANNEL_FREE, dsps[2], false, &c), FMOD_ERR_CHANNEL_ALLOC);
    EXPECT_EQ(c, nullptr);

    // A stopped channel is free again.
    ASSERT_EQ(a->stop(), FMOD_OK);
    ASSERT_EQ(render.system->playDSP(FMOD_CHANNEL_FREE, dsps[2], false, &c), FMOD_OK);
    EXPECT_EQ(c, a);
}

TEST(EngineSlots, ChannelIdsAndDSPsAreChecked) {
    // Four channels make 0 to 3 the valid ids: 4 is the first one past the end, and -3 lies below
    // the two special negative ids.
    OfflineRender render(48000, 256, 4);
    FMOD::Channel* slot = nullptr;
    EXPECT_EQ(render.system->playDSP(4, render.dsp, true, &slot), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(render.system->playDSP(-3, render.dsp, true, &slot), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(render.system->playDSP(FMOD_CHANNEL_REUSE, nullptr, true, &slot), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(slot, nullptr);
    ASSERT_EQ(render.system->playDSP(3, render.dsp, true, &slot), FMOD_OK);
    FMOD::Channel* again = nullptr;
    ASSERT_EQ(render.system->playDSP(3, render.dsp, true, &again), FMOD_OK);
    EXPECT_EQ(again, slot);
    // Without a slot the play still happens.
    EXPECT_EQ(render.system->playDSP(FMOD_CHANNEL_FREE, render.dsp, true, nullptr), FMOD_OK);

    // Another system's DSP and channel are not this system's.
    OfflineRender other;
    FMOD::Channel* foreign = nullptr;
    EXPECT_EQ(render.system->playDSP(FMOD_CHANNEL_REUSE, other.dsp, true, &foreign), FMOD_ERR_INVALID_PARAM);
    ASSERT_EQ(other.system->playDSP(FMOD_CHANNEL_REUSE, other.dsp, true, &foreign), FMOD_OK);
    // The copy goes in as the reuse candidate while foreign keeps the original handle for the
    // comparison.
    FMOD::Channel* reused = foreign;
    ASSERT_EQ(render.system->playDSP(FMOD_CHANNEL_REUSE, render.dsp, true, &reused), FMOD_OK);
    EXPECT_NE(reused, foreign) << "a channel of another system is not reused";
}

TEST(EngineSlots, PlayingADSPElsewhereMovesIt) {
    OfflineRender render;
    FMOD::Channel* first = nullptr;
    ASSERT_EQ(render.dsp->setParameter(FMOD_DSP_OSCILLATOR_RATE, 1000.0f), FMOD_OK);
    ASSERT_EQ(render.system->playDSP(FMOD_CHANNEL_FREE, render.dsp, false, &first), FMOD_OK);
    ASSERT_EQ(first->setVolume(0.4f), FMOD_OK);
    render.blocks(8);
    FMOD::Channel* second = nullptr;
    ASSERT_EQ(render.system->playDSP(FMOD_CHANNEL_FREE, render.dsp, false, &second), FMOD_OK);
    ASSERT_NE(second, first);
    // A new play starts at full volume, so the level is set again. Were both channels to sound in
    // step, the peak would be 0.8 instead of 0.4.
    ASSERT_EQ(second->setVolume(0.4f), FMOD_OK);
    render.blocks(20);
    // The first channel let go of the DSP: it is free, and one tone is heard, not two.
    FMOD::DSP* other = nullptr;
    FMOD::Channel* third = nullptr;
    ASSERT_EQ(render.system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, &other), FMOD_OK);
    ASSERT_EQ(render.system->playDSP(FMOD_CHANNEL_FREE, other, true, &third), FMOD_OK);
    EXPECT_EQ(third, first);

    const auto wav = render.finish();
    const auto left = wav.channel(0);
    // The move happens after block 8, and 20 more blocks follow, up to 28. Measuring frames 3072
    // to 7168 skips the four blocks after the move and leaves 4096 frames, about 85 periods of
    // 1000 Hz at 48000 Hz.
    const std::size_t from = 256 * 12;
    const std::size_t to = 256 * 28;
    EXPECT_NEAR(quorvel::enginetest::peak(left, from, to), 0.4, 0.01);
    EXPECT_NEAR(quorvel::enginetest::crossingFrequency(left, from, to, 48000.0), 1000.0, 2.0);
}

}  // namespace
