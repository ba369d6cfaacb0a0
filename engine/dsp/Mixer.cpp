#include "engine/dsp/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorvel::engine {

// A type change is crossfaded as long as the volume ramps.
static_assert(Oscillator::kTypeFadeSeconds == Mixer::kRampSeconds);

void Mixer::prepare(double sampleRate, int channels, int blockFrames) {
    m_sampleRate = sampleRate;
    m_blockFrames = std::max(1, blockFrames);
    m_rampFrames = std::max(1, static_cast<int>(std::lround(kRampSeconds * sampleRate)));
    for (MixSet& set : m_sets) {
        set.serial = 0;
        set.channels.assign(static_cast<std::size_t>(channels), ChannelState{});
    }
    m_back = 0;
    m_front = 1;
    m_middle.store(2, std::memory_order_relaxed);
    m_serial = 0;
    m_consumed.store(0, std::memory_order_relaxed);
    m_mixedFrames.store(0, std::memory_order_relaxed);
    m_voices.assign(static_cast<std::size_t>(channels), Voice{});
    m_scratch.assign(static_cast<std::size_t>(m_blockFrames), 0.0f);
    m_skipGlide = false;
}

void Mixer::clear() {
    for (MixSet& set : m_sets) {
        set.channels.clear();
        set.channels.shrink_to_fit();
    }
    m_voices.clear();
    m_voices.shrink_to_fit();
    m_scratch.clear();
    m_scratch.shrink_to_fit();
}

MixSet& Mixer::pendingSet() noexcept { return m_sets[m_back]; }

std::uint64_t Mixer::publish() noexcept {
    m_sets[m_back].serial = ++m_serial;
    const unsigned previous = m_middle.exchange(m_back | kFresh, std::memory_order_acq_rel);
    m_back = previous & ~kFresh;
    return m_serial;
}

std::uint64_t Mixer::consumedSerial() const noexcept {
    return m_consumed.load(std::memory_order_acquire);
}

std::uint64_t Mixer::mixedFrames() const noexcept {
    return m_mixedFrames.load(std::memory_order_relaxed);
}

void Mixer::mix(float* out, int frames) noexcept {
    if (frames <= 0) {
        return;
    }
    if (m_middle.load(std::memory_order_relaxed) & kFresh) {
        const unsigned previous = m_middle.exchange(m_front, std::memory_order_acq_rel);
        m_front = previous & ~kFresh;
    }
    const MixSet& set = m_sets[m_front];
    m_consumed.store(set.serial, std::memory_order_release);

    std::memset(out, 0, sizeof(float) * 2 * static_cast<std::size_t>(frames));
    const std::size_t count = std::min(set.channels.size(), m_voices.size());
    for (std::size_t i = 0; i < count; ++i) {
        mixVoice(m_voices[i], set.channels[i], out, frames);
    }
    m_skipGlide = false;

    // Safety stage: whatever reached the sum, the output stays finite and in range.
    for (int i = 0; i < 2 * frames; ++i) {
        const float x = out[i];
        out[i] = std::isfinite(x) ? std::clamp(x, -1.0f, 1.0f) : 0.0f;
    }
    m_mixedFrames.fetch_add(static_cast<std::uint64_t>(frames), std::memory_order_relaxed);
}

namespace {

float finiteOr(float value, float fallback) noexcept {
    return std::isfinite(value) ? value : fallback;
}

}  // namespace

void Mixer::mixVoice(Voice& voice, const ChannelState& state, float* out, int frames) noexcept {
    double rate = std::isfinite(state.rate) ? state.rate : 0.0;
    rate = std::clamp(rate, 0.0, 0.5 * m_sampleRate);

    if (voice.source != state.source) {
        // A source newly bound to this channel starts silent and ramps up, at its
        // current rate (no glide from wherever it was before).
        voice = Voice{};
        voice.source = state.source;
        if (voice.source) {
            voice.source->lastRate = rate;
        }
    }
    MixerSource* source = voice.source;
    if (!source) {
        return;
    }
    if (m_skipGlide) {
        source->lastRate = rate;
    }

    float targetL = 0.0f;
    float targetR = 0.0f;
    if (state.playing && !state.paused) {
        const float volume = std::clamp(finiteOr(state.volume, 0.0f), 0.0f, 1.0f);
        const float pan = std::clamp(finiteOr(state.pan, 0.0f), -1.0f, 1.0f);
        targetL = volume * std::min(1.0f, 1.0f - pan);
        targetR = volume * std::min(1.0f, 1.0f + pan);
        // The output levels (1 unless a caller set them): a factor of exactly 1 or -1
        // leaves the gain's magnitude as it was, so an inverted channel is the exact negative.
        targetL *= std::clamp(finiteOr(state.outLeft, 1.0f), -1.0f, 1.0f);
        targetR *= std::clamp(finiteOr(state.outRight, 1.0f), -1.0f, 1.0f);
    }
    if (targetL != voice.targetL || targetR != voice.targetR) {
        voice.targetL = targetL;
        voice.targetR = targetR;
        voice.rampLeft = m_rampFrames;
        voice.stepL = (targetL - voice.gainL) / static_cast<float>(m_rampFrames);
        voice.stepR = (targetR - voice.gainR) / static_cast<float>(m_rampFrames);
    }
    if (voice.rampLeft == 0 && voice.gainL == 0.0f && voice.gainR == 0.0f) {
        // Silent and staying so: the oscillator rests, and resumes at the rate then in force.
        source->lastRate = rate;
        return;
    }

    if (static_cast<int>(source->oscillator.type()) != state.type) {
        source->oscillator.setType(static_cast<OscillatorType>(state.type));
    }

    // The rate glides from the previous block's end to the new value across the
    // whole block, also when the block is rendered in several chunks. Frame i of
    // the block plays r0 + span * (i + 1) / frames: the last frame reaches the new
    // rate and the next block's first frame has moved on from it, so the glide has
    // no repeated rate at the block edges.
    const double r0 = source->lastRate;
    const double span = rate - r0;
    const double perFrame = 1.0 / static_cast<double>(frames);
    float* scratch = m_scratch.data();
    for (int start = 0; start < frames;) {
        const int n = std::min(m_blockFrames, frames - start);
        const double a = r0 + span * (static_cast<double>(start + 1) * perFrame);
        const double b = r0 + span * (static_cast<double>(start + n) * perFrame);
        source->oscillator.render(scratch, n, a, b);
        float* o = out + 2 * static_cast<std::ptrdiff_t>(start);
        for (int i = 0; i < n; ++i) {
            if (voice.rampLeft > 0) {
                if (--voice.rampLeft == 0) {
                    voice.gainL = voice.targetL;
                    voice.gainR = voice.targetR;
                } else {
                    voice.gainL += voice.stepL;
                    voice.gainR += voice.stepR;
                }
            }
            const float x = scratch[i];
            o[2 * i] += x * voice.gainL;
            o[2 * i + 1] += x * voice.gainR;
        }
        start += n;
    }
    source->lastRate = rate;
}

}  // namespace quorvel::engine
