#include "render/Renderer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "audio/AudioLifetime.h"
#include "audio/ErrorStrings.h"
#include "audio/MessageSink.h"
#include "engine/dsp/Mixer.h"
#include "sweep/SweepSchedule.h"

namespace quorvel::render {

namespace {

namespace fs = std::filesystem;
using Status = RenderOutcome::Status;

// The oscillator type for each waveform index, as the worker gives them.
constexpr std::array<float, 5> kOscillatorTypes{0.0f, 1.0f, 2.0f, 4.0f, 5.0f};

// The open and close sequences report a failure here instead of in a box.
class CapturingSink final : public MessageSink {
public:
    void showAudioError(const std::string& text) override { m_text = text; }
    void showVersionError(const std::string& text) override { m_text = text; }
    std::string line() const {
        std::string text = m_text;
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
            text.pop_back();
        }
        return text;
    }
    bool failed() const { return !m_text.empty(); }
    void clear() { m_text.clear(); }

private:
    std::string m_text;
};

std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string refusedBy(FMOD_RESULT result) {
    std::string text = FMOD_ErrorString(result);
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return "(FMOD error " + std::to_string(result) + ": " + text + ")";
}

// The render proper, on an open engine: the worker's start sequence, then one pass
// of the worker's loop per block.
class Render {
public:
    Render(const RenderJob& job, AudioEngineMembers& engine) : m_job(job), m_engine(engine) {}

    RenderOutcome run(const std::atomic<bool>* stop, const ProgressCallback& progress) {
        const SweepSettings& s = m_job.settings;
        FMOD::DSP* osc = m_engine.m_oscillator;
        const bool constant = s.mode == static_cast<std::int32_t>(SweepMode::Constant);

        // The worker's start sequence, with each value the engine could refuse tried
        // first while the channel is still paused, so that a refusal names its option.
        FMOD_System_PlayDSP(m_engine.m_system, FMOD_CHANNEL_REUSE, osc, true, &m_engine.m_channel);
        FMOD::Channel* channel = m_engine.m_channel;
        if (!channel) {
            return {Status::WriteFailed, "the engine gave no channel to play on"};
        }
        if (s.dipsEnabled != 0 && s.mode == static_cast<std::int32_t>(SweepMode::Smooth)) {
            if (const FMOD_RESULT r = FMOD_Channel_SetVolume(channel, s.dipLevel)) {
                return {Status::BadInput, "--dip-level: the engine refuses a volume of " + number(s.dipLevel) + " " + refusedBy(r)};
            }
        }
        if (const FMOD_RESULT r = FMOD_Channel_SetVolume(channel, s.level)) {
            return {Status::BadInput, "--level: the engine refuses a volume of " + number(s.level) + " " + refusedBy(r)};
        }
        if (s.waveform < 0 || s.waveform >= static_cast<std::int32_t>(kOscillatorTypes.size())) {
            return {Status::BadInput, "--waveform: no such waveform"};
        }
        FMOD_DSP_SetParameter(osc, FMOD_DSP_OSCILLATOR_TYPE, kOscillatorTypes[static_cast<std::size_t>(s.waveform)]);
        if (const FMOD_RESULT r = FMOD_Channel_SetPan(channel, s.pan)) {
            return {Status::BadInput, "--pan: the engine refuses a pan of " + number(s.pan) + " " + refusedBy(r)};
        }
        if (!constant) {
            if (const FMOD_RESULT r = FMOD_DSP_SetParameter(osc, FMOD_DSP_OSCILLATOR_RATE, s.freqTo)) {
                return {Status::BadInput, "--to: the engine refuses a rate of " + number(s.freqTo) + " Hz at " +
                                              std::to_string(m_job.sampleRate) + " Hz " + refusedBy(r)};
            }
        }
        if (const FMOD_RESULT r = FMOD_DSP_SetParameter(osc, FMOD_DSP_OSCILLATOR_RATE, s.freqFrom)) {
            return {Status::BadInput, "--from: the engine refuses a rate of " + number(s.freqFrom) + " Hz at " +
                                          std::to_string(m_job.sampleRate) + " Hz " + refusedBy(r)};
        }

        // The tone fades in over the engine's ramp at the start and out over it at the
        // end, so the file starts and ends in silence: the pause goes before the block
        // in which the ramp still ends inside the file.
        const std::uint64_t total = m_job.frames;
        const auto block = static_cast<std::uint64_t>(kBlockFrames);
        const auto ramp = static_cast<std::uint64_t>(
            std::max(1L, std::lround(engine::Mixer::kRampSeconds * m_job.sampleRate)));
        const std::uint64_t pauseBlock = total > ramp ? (total - ramp) / block : 0;

        bool paused = pauseBlock == 0;
        FMOD_Channel_SetPaused(channel, paused);
        FMOD_DSP_SetParameter(osc, FMOD_DSP_OSCILLATOR_RATE, s.freqFrom);
        if (const FMOD_RESULT r = FMOD_System_Update(m_engine.m_system)) {
            return {Status::WriteFailed, "writing failed " + refusedBy(r)};
        }

        const double rate = m_job.sampleRate;
        std::uint64_t done = std::min(block, total);
        std::uint64_t nextReport = 0;
        for (std::uint64_t n = 1; done < total; ++n) {
            if (stop && stop->load(std::memory_order_relaxed)) {
                return {Status::Stopped, "stopped"};
            }
            if (!paused && n >= pauseBlock) {
                FMOD_Channel_SetPaused(channel, true);
                paused = true;
            }
            if (!paused && !constant) {
                const double t = static_cast<double>(n * block) / rate;
                const SweepPoint point = evaluateSweep(s, t);
                if (point.finished) {
                    FMOD_Channel_SetPaused(channel, true);
                    paused = true;
                } else if (point.apply) {
                    const FMOD_RESULT rateResult = FMOD_DSP_SetParameter(osc, FMOD_DSP_OSCILLATOR_RATE, point.rate);
                    const FMOD_RESULT volumeResult = FMOD_Channel_SetVolume(channel, point.volume);
                    if (rateResult != FMOD_OK || volumeResult != FMOD_OK) {
                        const bool stepped = s.mode == static_cast<std::int32_t>(SweepMode::Stepped);
                        return {Status::BadInput,
                                std::string(stepped ? "--from, --to, --duration, --step-time or --step-freq"
                                                    : "--from, --to, --duration") +
                                    ": at " + number(t) + " s the schedule gives " +
                                    number(point.rate) + " Hz at volume " + number(point.volume) +
                                    ", which the engine refuses " + refusedBy(rateResult ? rateResult : volumeResult)};
                    }
                }
            }
            if (const FMOD_RESULT r = FMOD_System_Update(m_engine.m_system)) {
                return {Status::WriteFailed, "writing failed " + refusedBy(r)};
            }
            done = std::min(total, done + block);
            if (progress && done >= nextReport) {
                progress(done);
                nextReport = done + 16384;
            }
        }
        if (progress) {
            progress(done);
        }
        return {Status::Written, ""};
    }

private:
    const RenderJob& m_job;
    AudioEngineMembers& m_engine;
};

void removeQuietly(const std::string& path) {
    std::error_code ignored;
    fs::remove(fs::path(path), ignored);  // deliberately ignored: there may be nothing to remove
}

}  // namespace

std::string temporaryPathFor(const std::string& target) {
    const fs::path path(target);
    std::random_device device;
    const std::uint64_t tag = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016" PRIx64, tag);
    std::string name = ".";
    name += path.stem().string();
    name += ".partial-";
    name += hex;
    name += path.extension().string();
    return (path.parent_path() / name).string();
}

RenderOutcome renderJob(const RenderJob& job, const std::atomic<bool>* stop, const ProgressCallback& progress) {
    // The engine is asked first whether it mixes at this rate.
    {
        FMOD::System* probe = nullptr;
        FMOD_RESULT refused = FMOD_System_Create(&probe);
        if (refused == FMOD_OK) {
            refused = FMOD_System_SetSoftwareFormat(probe, job.sampleRate);
            FMOD_System_Release(probe);  // deliberately ignored: the probe did nothing
            if (refused != FMOD_OK) {
                return {Status::BadInput, "--rate: the engine refuses to mix at " + std::to_string(job.sampleRate) +
                                              " Hz " + refusedBy(refused)};
            }
        }
    }

    const std::string target = job.output;
    const std::string temporary = temporaryPathFor(target);
    AudioOutputChoice choice;
    choice.output = FMOD_OUTPUTTYPE_WAVWRITER_NRT;
    choice.wavPath = temporary;
    choice.sampleRate = job.sampleRate;
    choice.blockFrames = kBlockFrames;
    choice.blockCount = 2;
    choice.fileFormat = job.format;
    choice.fileFrames = job.frames;
    choice.seeded = job.seeded;
    choice.seed = job.seed;

    AudioEngineMembers engine;
    CapturingSink sink;
    RenderOutcome outcome;
    if (!openAudioEngine(engine, sink, choice)) {
        if (engine.m_result == FMOD_ERR_FILE_BAD) {
            std::string ext = fs::path(target).extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            const bool flac = ext == ".flac";
            outcome = {Status::WriteFailed, "cannot create a file in the folder of '" + target +
                                                "' (missing, not a folder, or not writable" +
                                                (flac ? ", or this build writes no FLAC)" : ")")};
        } else {
            outcome = {Status::WriteFailed, "the engine did not open: " + sink.line()};
        }
        sink.clear();
        closeAudioEngine(engine, sink);
        removeQuietly(temporary);
        return outcome;
    }

    outcome = Render(job, engine).run(stop, progress);
    sink.clear();
    closeAudioEngine(engine, sink);
    if (outcome.status == Status::Written && sink.failed()) {
        outcome = {Status::WriteFailed, "writing '" + target + "' failed (the disk may be full): " + sink.line()};
    }
    if (outcome.status == Status::Written) {
        std::error_code error;
        fs::rename(fs::path(temporary), fs::path(target), error);
        if (error) {
            outcome = {Status::WriteFailed, "cannot put the file at '" + target + "': " + error.message()};
        }
    }
    if (outcome.status != Status::Written) {
        removeQuietly(temporary);
    }
    return outcome;
}

}  // namespace quorvel::render
