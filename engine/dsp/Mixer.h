// The mixer: renders every playing channel's oscillator into one stereo float block
// from the last set of channel values that the engine's caller published.
//
// Threads: prepare() and the publishing side (pendingSet, publish, consumedSerial)
// on the engine's calling thread; mix() on the output's mixing thread (the sound
// library's callback, the writer's thread, or the caller itself for the offline writer),
// and skipGlide() there too, before a mix. The
// two sides meet only in a triple buffer, so neither ever waits for the other.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/dsp/Oscillator.h"

namespace quorvel::engine {

// One oscillator DSP as the mixer sees it. The engine creates it; after that only
// the mixing thread touches it, until the DSP is retired and the mixer has moved on.
struct MixerSource {
    Oscillator oscillator;
    double lastRate = 0.0;  // Hz: the rate in force at the end of the last rendered block
};

// One channel's values in a published set.
struct ChannelState {
    MixerSource* source = nullptr;  // null: nothing bound to the channel
    double rate = 0.0;              // Hz, 0 to 22000 (clamped to half the mix rate)
    float volume = 1.0f;            // 0..1
    float pan = 0.0f;               // -1..+1
    float outLeft = 1.0f;           // output levels after pan, -1..+1
    float outRight = 1.0f;
    int type = 0;                   // an oscillator type code
    bool playing = false;
    bool paused = false;
};

// A published set: every channel's values, and its serial number (1, 2, ...).
struct MixSet {
    std::uint64_t serial = 0;
    std::vector<ChannelState> channels;
};

class Mixer {
public:
    // Ramp time of volume, pan and pause changes, in seconds (rounded to whole frames).
    static constexpr double kRampSeconds = 0.0015;

    // Allocates every buffer: `channels` channels, render chunks of up to
    // `blockFrames` frames at `sampleRate` Hz. Throws std::bad_alloc when memory runs out.
    void prepare(double sampleRate, int channels, int blockFrames);
    // Frees the buffers; only while no thread mixes.
    void clear();

    double sampleRate() const noexcept { return m_sampleRate; }
    int blockFrames() const noexcept { return m_blockFrames; }
    int rampFrames() const noexcept { return m_rampFrames; }

    // Publishing side. Fill every channel of pendingSet(), then publish() hands it
    // to the mixer whole and returns its serial.
    MixSet& pendingSet() noexcept;
    std::uint64_t publish() noexcept;
    // The serial of the set that the mixer's latest block used (0 before any).
    // Once it reaches a set's serial, no block will use an older set again.
    std::uint64_t consumedSerial() const noexcept;

    // Mixing side: writes `frames` interleaved stereo frames to out. Never blocks,
    // allocates or fails; the output is finite and within [-1, 1].
    void mix(float* out, int frames) noexcept;

    // Mixing side, before a mix: the output was silent for a while (its stream died and
    // was reopened), so the next block starts at the rates in force instead of gliding
    // to them from the rates of the last block heard, which may lie far back.
    void skipGlide() noexcept { m_skipGlide = true; }

    // Frames mixed since prepare (any thread).
    std::uint64_t mixedFrames() const noexcept;

private:
    struct Voice {
        MixerSource* source = nullptr;
        float gainL = 0.0f, gainR = 0.0f;
        float targetL = 0.0f, targetR = 0.0f;
        float stepL = 0.0f, stepR = 0.0f;
        int rampLeft = 0;
    };

    void mixVoice(Voice& voice, const ChannelState& state, float* out, int frames) noexcept;

    double m_sampleRate = 48000.0;
    int m_blockFrames = 256;
    int m_rampFrames = 72;

    // Triple buffer: the writer fills m_sets[m_back], the reader mixes m_sets[m_front],
    // m_middle holds the third index and the "fresh" bit.
    static constexpr unsigned kFresh = 4;
    MixSet m_sets[3];
    unsigned m_back = 0;                    // writer only
    unsigned m_front = 1;                   // reader only
    std::atomic<unsigned> m_middle{2};
    std::uint64_t m_serial = 0;             // writer only
    std::atomic<std::uint64_t> m_consumed{0};
    std::atomic<std::uint64_t> m_mixedFrames{0};

    // Reader only.
    std::vector<Voice> m_voices;
    std::vector<float> m_scratch;
    bool m_skipGlide = false;
};

}  // namespace quorvel::engine
