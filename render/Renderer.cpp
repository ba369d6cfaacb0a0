/*
 * Renders a checked job into a temporary sound file and moves or copies it into place once the
 * render and the engine's close have succeeded. renderJob turns away settings that cannot play,
 * prepares the labels and the gaps, opens the engine on the temporary file and hands it to
 * Render::run, which mixes the sound block by block through a SweepDriver. The engine must be
 * closed before the file is copied or renamed, and the labels are committed after that. Problems
 * travel as a RenderOutcome, and a CapturingSink holds what the engine's open and close sequences
 * have to say.
 */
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
#include "render/Labels.h"
#include "render/Marks.h"
#include "render/OutputFiles.h"
#include "sweep/SweepDriver.h"

namespace quorvel::render {

namespace {

namespace fs = std::filesystem;
using Status = RenderOutcome::Status;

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
    // The text is the only sign of failure: a later message replaces an earlier one, and an empty
    // message counts as none.
    bool failed() const { return !m_text.empty(); }
    void clear() { m_text.clear(); }

private:
    std::string m_text;
};

std::string number(double value) {
    char text[64];
    // Nine significant digits without trailing zeros: 440.0 gives "440" and 0.1 gives "0.1". The
    // longest such text, with sign and exponent, fits the buffer easily.
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// What the engine's refusal means for the user, without its code: the limit.
std::string refusedBy(FMOD_RESULT result) {
    // Callers append the result to their own words, hence the parentheses. A code not listed here
    // gets the general wording.
    switch (result) {
    case FMOD_ERR_INVALID_PARAM: return "(the oscillator plays 0 to 22000 Hz, at a finite volume)";
    case FMOD_ERR_FILE_BAD: return "(the file could not be written: the disk may be full)";
    case FMOD_ERR_MEMORY: return "(memory ran out)";
    default: return "(the engine refused it)";
    }
}

// Which options make the schedule's values, for a refusal during the render.
const char* scheduleOptions(std::int32_t mode) {
    // The two stepping modes name their step options as well; every other mode value is put down
    // to the range and the duration.
    switch (mode) {
    case static_cast<std::int32_t>(SweepMode::Stepped): return "--from, --to, --duration, --step-time or --step-freq";
    case static_cast<std::int32_t>(SweepMode::Bands): return "--from, --to, --step-time or --steps-per-octave";
    default: return "--from, --to, --duration";
    }
}

// The render proper, on an open engine: the sweep's start sequence, then one pass of
// its loop per block, through the same driver as the live worker.
class Render {
public:
    // The job and the engine are kept by reference, so both must outlive this object. A null gate
    // means a render without gaps.
    Render(const RenderJob& job, AudioEngineMembers& engine, GapGate* gate) : m_job(job), m_engine(engine), m_gate(gate) {}

    // Returns at the first problem and cleans up nothing itself: renderJob closes the engine and
    // removes the temporary file whatever the status.
    RenderOutcome run(const std::atomic<bool>* stop, const ProgressCallback& progress) {
        const SweepSettings& s = m_job.settings;
        // The values the engine would refuse are refused first, each naming its option.
        const bool dips = s.dipsEnabled != 0 && (s.mode == static_cast<std::int32_t>(SweepMode::Smooth) ||
                                                 s.mode == static_cast<std::int32_t>(SweepMode::Logarithmic));
        // The dip level matters only when dips are on in the Smooth or Logarithmic mode, so in the
        // other modes a value that is not finite does not stop the render.
        if (dips && !std::isfinite(s.dipLevel)) {
            return {Status::BadInput, "--dip-level: the number is not finite"};
        }
        if (!std::isfinite(s.level)) {
            return {Status::BadInput, "--level: the number is not finite"};
        }
        if (!oscillatorTypeFor(s.waveform)) {
            return {Status::BadInput, "--waveform: no such waveform"};
        }
        if (!std::isfinite(s.pan)) {
            return {Status::BadInput, "--pan: the number is not finite"};
        }

        // The tone fades in over the engine's ramp at the start and out over it at the
        // end, so the file starts and ends in silence: the pause goes before the block
        // in which the ramp still ends inside the file.
        const std::uint64_t total = m_job.frames;
        const auto block = static_cast<std::uint64_t>(kBlockFrames);
        const auto ramp = static_cast<std::uint64_t>(
            std::max(1L, std::lround(engine::Mixer::kRampSeconds * m_job.sampleRate)));
        // Rounded down to a whole block. With 44100 frames and a ramp of, say, 441, it is 43659 /
        // 64 = 682: block 682 starts at frame 43648 and the ramp ends at 44089, inside the file.
        const std::uint64_t pauseBlock = total > ramp ? (total - ramp) / block : 0;
        // Zero means that less than one block fits before the closing ramp. The tone then starts
        // paused, and since nothing sets this flag back to false, it stays paused to the end.
        bool paused = pauseBlock == 0;

        SweepDriver driver(m_engine, s, m_job.bandsPerOctave);
        const SweepDriver::Begun begun = driver.beginStart(!paused);
        // Checked before the single results, so that a missing channel is reported as the engine's
        // failure and not blamed on an option.
        if (!m_engine.m_channel) {
            return {Status::WriteFailed, "the engine gave no channel to play on"};
        }
        if (begun.type != FMOD_OK) {
            return {Status::BadInput, "--waveform: this build's engine has no oscillator for this waveform"};
        }
        if (begun.level != FMOD_OK) {
            return {Status::BadInput, "--level: the engine refuses a volume of " + number(s.level)};
        }
        if (begun.pan != FMOD_OK) {
            return {Status::BadInput, "--pan: the engine refuses a pan of " + number(s.pan)};
        }
        // --channels: the output levels after pan (the dialog never sets them), in force
        // before the first block is mixed.
        if (m_job.channels != RenderJob::Channels::Both) {
            const OutputLevels levels = outputLevelsOf(m_job.channels);
            FMOD_Channel_SetOutputLevels(m_engine.m_channel, levels.left, levels.right);
        }
        bool gapMuted = false;

        const SweepDriver::Finished started = driver.finishStart();
        // The rate is looked at before the update, so a start frequency out of range names --from
        // instead of showing up as a failed write.
        if (started.rate != FMOD_OK) {
            return {Status::BadInput, "--from: the oscillator cannot play " + number(s.freqFrom) + " Hz (0 to " +
                                          number(kOscillatorMaxRate) + " Hz)"};
        }
        if (started.update != FMOD_OK) {
            return {Status::WriteFailed, "writing failed " + refusedBy(started.update)};
        }

        const bool constant = driver.constant();
        const double rate = m_job.sampleRate;
        // finishStart's update has already mixed block 0, so one block is done here and the loop
        // begins at n = 1. A file shorter than a block is complete at this point.
        std::uint64_t done = std::min(block, total);
        std::uint64_t nextReport = 0;
        for (std::uint64_t n = 1; done < total; ++n) {
            // The flag is looked at once per block, so an interruption takes effect within 64
            // frames of sound. Relaxed order is enough because the flag guards no other data.
            if (stop && stop->load(std::memory_order_relaxed)) {
                return {Status::Stopped, "stopped"};
            }
            // From this block on the channel stays paused, but the loop keeps updating, because
            // the fade and the silence after it still have to be mixed into the file.
            if (!paused && n >= pauseBlock) {
                driver.setPaused(true);
                paused = true;
            }
            // --gap: the channel paused for the gap's blocks, the old rate held while it fades.
            const GapGate::State gate = m_gate ? m_gate->at(n) : GapGate::State{};
            // The driver is called only when the gate's state changes, not for each block of a
            // gap. Once the final pause is set the gate is ignored, so the end of a gap cannot
            // bring the tone back.
            if (!paused && gate.muted != gapMuted) {
                driver.setPaused(gate.muted);
                gapMuted = gate.muted;
            }
            FMOD_RESULT updated = FMOD_OK;
            if (!paused && !constant && !gate.holdRate) {
                // The time is worked out from the block number rather than summed up, so rounding
                // errors do not pile up over a long file. At 44100 Hz, block 100 starts at 6400 /
                // 44100 = 0.1451 s.
                const double t = static_cast<double>(n * block) / rate;
                const SweepDriver::Pass pass = driver.pass(t);
                // The schedule can end before pauseBlock is reached. The tone is then paused for
                // good, and this block gets its update here, after the pause, so the fade begins
                // in it.
                if (pass.point.finished) {
                    driver.setPaused(true);
                    paused = true;
                    updated = driver.update();
                } else {
                    // The rate and volume results count only when the pass had values to apply.
                    // They are judged before the update's result, so a schedule that leaves the
                    // playable range is reported as bad input.
                    if (pass.point.apply && (pass.rate != FMOD_OK || pass.volume != FMOD_OK)) {
                        return {Status::BadInput,
                                std::string(scheduleOptions(s.mode)) + ": at " + number(t) + " s the schedule gives " +
                                    number(pass.point.rate) + " Hz at volume " + number(pass.point.volume) +
                                    ", which the oscillator cannot play (0 to " + number(kOscillatorMaxRate) +
                                    " Hz, a finite volume)"};
                    }
                    updated = pass.update;
                }
            } else {
                // Paused, constant and gap blocks need no new values, but each still needs its one
                // update to move the file forward.
                updated = driver.update();
            }
            if (updated != FMOD_OK) {
                return {Status::WriteFailed, "writing failed " + refusedBy(updated)};
            }
            // The last block may reach past the end, so the count is clamped: with 100 frames it
            // goes from 64 to 100, not 128.
            done = std::min(total, done + block);
            if (progress && done >= nextReport) {
                progress(done);
                // At least 16384 frames, or 256 blocks, lie between reports. The first comes at
                // 128 frames and the next at 16512.
                nextReport = done + 16384;
            }
        }
        // The last block seldom falls on a report, so the final count is sent once more here. It
        // may repeat the previous one.
        if (progress) {
            progress(done);
        }
        return {Status::Written, ""};
    }

private:
    const RenderJob& m_job;
    AudioEngineMembers& m_engine;
    GapGate* m_gate;
};

void removeQuietly(const std::string& path) {
    std::error_code ignored;
    fs::remove(fs::path(path), ignored);  // deliberately ignored: there may be nothing to remove
}

}  // namespace

// The name stays in the target's folder, so the later rename does not have to cross file systems.
// For "out/tone.wav" it is "out/.tone.partial-", 16 hex digits and ".wav".
std::string temporaryPathFor(const std::string& target) {
    const fs::path path(target);
    std::random_device device;
    const std::uint64_t tag = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    // Sixteen hex digits and the closing null; the format pads with zeros, so the length is fixed.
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
        // A failed create is not reported here: the real open further down meets the engine again
        // and words its own failure.
        if (refused == FMOD_OK) {
            refused = FMOD_System_SetSoftwareFormat(probe, job.sampleRate);
            FMOD_System_Release(probe);  // deliberately ignored: the probe did nothing
            if (refused != FMOD_OK) {
                return {Status::BadInput, "--rate: the engine refuses to mix at " + std::to_string(job.sampleRate) +
                                              " Hz (it mixes at 8000 to 192000 Hz)"};
            }
        }
    }

    // Settings that cannot play are refused before anything is written.
    if (const std::optional<StartRefusal> refusal = checkSweepStart(job.settings, job.bandsPerOctave, job.sampleRate)) {
        return {Status::BadInput, refusalInEnglish(*refusal)};
    }

    // Standard output gets a file rendered whole in the temporary folder first, so that
    // a render that fails writes nothing there.
    const std::string target =
        job.toStdout ? (fs::temp_directory_path() / "quorvel-render-stdout.wav").string() : job.output;
    const std::string shown =
        job.toStdout ? "the file for standard output in '" + fs::path(target).parent_path().string() + "'" : "'" + target + "'";
    // For standard output only this tagged name is ever created. The target's fixed name just
    // supplies the folder and the extension, so two runs at once do not share a file.
    const std::string temporary = temporaryPathFor(target);

    // The marks of the labels and the cue points, and the steps that a gap follows.
    const int rampFrames = std::max(1, static_cast<int>(std::lround(engine::Mixer::kRampSeconds * job.sampleRate)));
    // The walk must use the same block size, ramp and length as Render::run, or the marks and gaps
    // would not line up with the blocks that are mixed.
    WalkFrame frame;
    frame.sampleRate = job.sampleRate;
    frame.frames = job.frames;
    frame.blockFrames = kBlockFrames;
    frame.rampFrames = rampFrames;
    frame.bandsPerOctave = job.bandsPerOctave;
    frame.gapBlocks = gapBlocksFor(job.gapSeconds, job.sampleRate, kBlockFrames);
    // Without labels or gaps nobody needs the marks, so the walk through the schedule is skipped
    // and the empty one serves.
    const bool wantsMarks = !job.labelsPath.empty() || frame.gapBlocks > 0;
    const Walk walk = wantsMarks ? walkSchedule(job.settings, frame) : Walk{};
    GapGate gate(walk.stepBlocks, frame.gapBlocks, fadeBlocks(rampFrames, kBlockFrames));
    LabelsFile labels(job.labelsPath);
    if (!job.labelsPath.empty()) {
        // Done before the engine opens, so an unwritable label path costs no render time and
        // leaves no sound file to remove.
        if (!labels.prepare(labelTrack(walk.marks, job.settings, job.sampleRate))) {
            return {Status::WriteFailed, "--labels: cannot write '" + job.labelsPath + "' (missing folder, or not writable)"};
        }
    }

    AudioOutputChoice choice;
    choice.output = FMOD_OUTPUTTYPE_WAVWRITER_NRT;
    choice.wavPath = temporary;
    choice.sampleRate = job.sampleRate;
    choice.blockFrames = kBlockFrames;
    choice.blockCount = 2;
    choice.fileFormat = job.format;
    // Mixing goes in whole blocks, so the writer is told the exact length: 100 frames take two
    // blocks, which is 128 frames.
    choice.fileFrames = job.frames;
    if (!job.labelsPath.empty()) {
        for (const std::uint64_t cue : cueFrames(walk.marks)) {
            // Cues at or past frame 2147483648 (about 13.5 hours at 44100 Hz) are left out, and so
            // are those beyond the first 100000.
            if (cue < (1ull << 31) && choice.fileCues.size() < 100000) {
                choice.fileCues.push_back(cue);
            }
        }
    }
    choice.seeded = job.seeded;
    choice.seed = job.seed;

    AudioEngineMembers engine;
    CapturingSink sink;
    RenderOutcome outcome;
    if (!openAudioEngine(engine, sink, choice)) {
        if (engine.m_result == FMOD_ERR_FILE_BAD) {
            std::string ext = fs::path(target).extension().string();
            // Lower case lets ".FLAC" count as FLAC too. The lambda takes an unsigned char because
            // tolower is undefined for negative values.
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            const bool flac = ext == ".flac";
            outcome = {Status::WriteFailed, "cannot create a file in the folder of '" + target +
                                                "' (missing, not a folder, or not writable" +
                                                (flac ? ", or this build writes no FLAC)" : ")")};
        } else {
            outcome = {Status::WriteFailed, "the engine did not open " + refusedBy(engine.m_result)};
        }
        sink.clear();
        // A failed open may have got part of the way, so the engine is closed here too, before the
        // temporary file is removed.
        closeAudioEngine(engine, sink);
        removeQuietly(temporary);
        labels.discard();
        return outcome;
    }

    outcome = Render(job, engine, frame.gapBlocks > 0 ? &gate : nullptr).run(stop, progress);
    // Cleared so that failed() afterwards speaks only for the close, which can turn a finished
    // render into a failed one.
    sink.clear();
    closeAudioEngine(engine, sink);
    if (outcome.status == Status::Written && sink.failed()) {
        outcome = {Status::WriteFailed, "writing " + shown + " failed (the disk may be full)"};
    }
    // Both branches need the engine closed, and neither runs after a failure, so an existing
    // target is not replaced by an incomplete file.
    if (outcome.status == Status::Written && job.toStdout) {
        if (!copyToStream(temporary, stdout)) {
            outcome = {Status::WriteFailed, "standard output closed or failed before the whole file was written to it"};
        }
    } else if (outcome.status == Status::Written) {
        std::error_code error;
        fs::rename(fs::path(temporary), fs::path(target), error);
        if (error) {
            outcome = {Status::WriteFailed, "cannot put the file at '" + target + "': " + error.message()};
        }
    }
    // The status is tested first, so the labels are not committed unless the sound has reached its
    // place.
    if (outcome.status == Status::Written && !labels.commit()) {
        outcome = {Status::WriteFailed, "--labels: cannot write '" + job.labelsPath + "'"};
    }
    // After a successful rename the temporary name is gone. A copy to standard output leaves the
    // file there, so it is removed even on success.
    if (outcome.status != Status::Written || job.toStdout) {
        removeQuietly(temporary);
    }
    if (outcome.status != Status::Written) {
        labels.discard();
    }
    return outcome;
}

}  // namespace quorvel::render
