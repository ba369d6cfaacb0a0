// The sound-quality benchmark. Renders tones and a linear sweep through the engine's
// offline WAV writer (48000 Hz, float32), renders the same with SoX's `synth`, measures
// every file with the project's own analysis and prints one table, figure by figure.
//
// Usage: quorvel_quality_bench [work-directory]
// The WAV files go to the directory given (created if missing) and stay there for
// listening; without one they go to a fresh directory in the temporary folder, removed at the end. Exit status 0 when every target is
// met, 1 when one is missed, 2 when something could not be rendered or read.
#ifdef _WIN32
#include <process.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "bench/quality/EngineRender.h"
#include "bench/quality/QualityAnalysis.h"
#include "engine/dsp/Oscillator.h"
#include "engine/dsp/WavetableBank.h"
#include "support/TestPlatform.h"
#include "sweep/SweepSchedule.h"

// The POSIX headers need not declare environ, so it is declared here. runSox hands it to
// posix_spawnp so that sox inherits this process's environment.
extern char** environ;

namespace {

using namespace quorvel;
using namespace quorvel::quality;

// The analysis calls below take this as the rate of both the engine's and SoX's files, so both
// renders have to be made at it.
constexpr int kRate = 48000;
// At 48000 Hz a block lasts 10.67 ms. This is also the length over which measureSweep folds the
// error when it looks for a staircase.
constexpr int kBlock = 512;
constexpr double kLead = 0.2;          // s skipped at the start (the channel's fade-in)
constexpr std::size_t kFrames = 1u << 18;  // analysed frames, 5.46 s
// Lead, analysed stretch and 50 ms to spare, 5.711 s in all. soxTone rounds the length to
// milliseconds, and the spare keeps that from cutting into the analysed frames: 5.711 s is 274128
// frames, while 9600 + 262144 = 271744 are needed.
constexpr double kToneSeconds = kLead + static_cast<double>(kFrames) / kRate + 0.05;
constexpr double kSweepSeconds = 10.0;
constexpr double kSweepFrom = 1.0;
constexpr double kSweepTo = 22000.0;

// A waveform under both its names. The code goes into EngineRenderJob::typeCode and the sox string
// becomes the type argument of `synth`, so the two must stand for the same shape or the columns
// compare different sounds.
struct Shape {
    const char* name;
    int code;         // oscillator type
    const char* sox;  // SoX synth type
};
const Shape kShapes[] = {{"square", 1, "square"}, {"sawtooth", 2, "sawtooth"}, {"triangle", 4, "triangle"}};
// None of these divides 48000 evenly, which awayFromHarmonicsDb depends on. At exactly 1000 Hz the
// 47th harmonic would alias from 47000 Hz to other multiples of 1000 or stay on them, and folded
// partials would be counted as harmonics; with these rates they fall between.
const float kRates[] = {20.13f, 100.37f, 1000.37f, 5003.7f, 15003.7f};

std::string g_dir;
std::vector<std::string> g_files;

// A file in the work directory, remembered so that a temporary directory can be
// emptied at the end.
std::string workFile(const std::string& name) {
    // Every name is recorded even if the file is never written. At the end, main removes the
    // recorded files when the directory is temporary. g_dir has to be set before the first call.
    g_files.push_back(g_dir + "/" + name);
    return g_files.back();
}
// Set the first time sox cannot be started. From then on runSox returns false at once, so the
// message appears only once and the SoX column reads n/a.
bool g_soxMissing = false;
// Missed targets lead to exit status 1, while render and read errors lead to 2. They are counted
// apart because main lets errors take precedence.
int g_failures = 0;
int g_errors = 0;

// One line of the final table. The figures are already formatted text, and pass refers to the
// engine's figure alone: a poor or absent SoX figure does not make a row fail.
struct Row {
    std::string figure;
    std::string target;
    std::string us;
    std::string sox;
    bool pass;
};
std::vector<Row> g_rows;

// The format must hold exactly one conversion for a double; "%%" is fine beside it. Results longer
// than 63 characters are cut off by snprintf, not written past the buffer.
std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

void add(const std::string& figure, const std::string& target, const std::string& us, const std::string& sox,
         bool pass) {
    // Rows are collected here and printed by print() at the end, so that the table is not broken
    // up by messages from the renders.
    g_rows.push_back({figure, target, us, sox, pass});
    if (!pass) ++g_failures;
}

// Runs sox with these arguments (no shell involved); true when it exits with 0.
bool runSox(const std::vector<std::string>& args) {
    if (g_soxMissing) return false;
    std::vector<char*> argv;
    std::string prog = "sox";
    argv.push_back(prog.data());
    // argv needs pointers to writable characters, so the arguments are copied. The pointers lead
    // into `copy` and `prog`, neither of which may change or go out of scope before the child has
    // been started.
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    // Both spawn functions find the end of the argument list by this null pointer.
    argv.push_back(nullptr);
#ifdef _WIN32
    // The runtime quotes no argument itself; none of these has a blank or a quote.
    const intptr_t status = _spawnvp(_P_WAIT, "sox", argv.data());
    // With _P_WAIT the return value is the program's exit status, and -1 means that it could not
    // be started.
    if (status == -1) {
        std::fprintf(stderr, "sox could not be started; its column stays empty\n");
        g_soxMissing = true;
        return false;
    }
    return status == 0;
#else
    pid_t pid = 0;
    // posix_spawnp returns an error number directly instead of setting errno, so anything but 0 is
    // a failure to start.
    if (posix_spawnp(&pid, "sox", nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "sox could not be started; its column stays empty\n");
        g_soxMissing = true;
        return false;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    // A sox that runs but fails, or is ended by a signal, gives false without setting
    // g_soxMissing, so later calls still try it.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

bool soxTone(const std::string& path, const char* type, const std::string& freq, double seconds) {
    // -n replaces the input file, since synth makes the sound itself, and -D turns off dithering,
    // whose noise would otherwise enter the measured figures. The remaining options ask for mono
    // float32 at the benchmark's rate.
    return runSox({"-D", "-n", "-r", std::to_string(kRate), "-e", "floating-point", "-b", "32", "-c", "1", path,
                   "synth", fmt("%.3f", seconds), type, freq});
}

bool load(const std::string& path, std::vector<double>& x, std::size_t first, std::size_t count) {
    // Binds the shared error counter, so a file that was rendered but cannot be read ends the run
    // with status 2.
    return loadChannel(path, x, first, count, g_errors);
}

bool engineTone(const std::string& path, int code, float rate, double seconds, double* cpu = nullptr,
                int blockFrames = kBlock) {
    EngineRenderJob job;
    job.typeCode = code;
    job.seconds = seconds;
    job.sampleRate = kRate;
    job.blockFrames = blockFrames;
    // The rate is captured by value, so the job does not depend on this function's arguments. It
    // is set again for each block, always to the same value, and the other controls are left as
    // they come.
    job.drive = [rate](int, double, BlockControls& c) { c.rate = rate; };
    std::string error;
    if (!renderThroughEngine(path, job, error, cpu)) {
        std::fprintf(stderr, "engine render of %s: %s\n", path.c_str(), error.c_str());
        ++g_errors;
        return false;
    }
    return true;
}

// 0.2 s at 48000 Hz is 9600 frames, which measureTone skips in both the engine's and SoX's files.
const std::size_t kLeadFrames = static_cast<std::size_t>(kLead * kRate);

// The figures of one tone. They mean something only while ok is true; a default-made result stands
// for a render that failed and is shown as n/a.
struct ToneResult {
    bool ok = false;
    double away = 0.0;
    double thdn = 0.0;
    double freqError = 0.0;
    double peak = 0.0;
};

ToneResult measureTone(const std::string& path, double f0) {
    ToneResult r;
    std::vector<double> x;
    // A file too short for the full stretch is refused as well, so that all tones are analysed
    // over the same length and resolution. Such a tone shows n/a and, on the engine's side, misses
    // its targets.
    if (!load(path, x, kLeadFrames, kFrames) || x.size() != kFrames) return r;
    r.ok = true;
    r.away = awayFromHarmonicsDb(x, kRate, f0);
    r.thdn = thdPlusNoiseDb(x, kRate, f0);
    r.freqError = std::fabs(measureFrequency(x, kRate, f0) - f0);
    r.peak = peakAbs(x);
    return r;
}

std::string dbOr(const ToneResult& r, double v) { return r.ok ? fmt("%.1f dB", v) : "n/a"; }
std::string hzOr(const ToneResult& r, double v) { return r.ok ? fmt("%.6f Hz", v) : "n/a"; }

void tones() {
    // Sine at 1 kHz: THD+N.
    {
        const std::string us = workFile("us_sine_1000.wav");
        const std::string sx = workFile("sox_sine_1000.wav");
        const bool a = engineTone(us, 0, 1000.0f, kToneSeconds);
        const bool b = soxTone(sx, "sine", "1000", kToneSeconds);
        // When the render failed, the file is not opened: an empty result takes its place, and
        // reading does not add a second error. For SoX this means that a missing program is no
        // error at all.
        const ToneResult ru = a ? measureTone(us, 1000.0) : ToneResult{};
        const ToneResult rs = b ? measureTone(sx, 1000.0) : ToneResult{};
        // Testing ok first matters here, because the zeros of an empty result would pass the
        // frequency check below.
        add("sine 1000 Hz THD+N", "<= -140 dB", dbOr(ru, ru.thdn), dbOr(rs, rs.thdn), ru.ok && ru.thdn <= -140.0);
        add("sine 1000 Hz fundamental error", "<= 0.001 Hz", hzOr(ru, ru.freqError), hzOr(rs, rs.freqError),
            ru.ok && ru.freqError <= 0.001);
    }
    for (const Shape& s : kShapes) {
        for (float rate : kRates) {
            // The tag goes into the file names with two decimals, so two rates of one shape that
            // agree to two decimals would overwrite each other's files.
            const std::string tag = std::string(s.name) + "_" + fmt("%.2f", rate);
            const std::string us = workFile("us_" + tag + ".wav");
            const std::string sx = workFile("sox_" + tag + ".wav");
            // SoX is given the same value as the engine: the float rate, printed exactly.
            const double f0 = static_cast<double>(rate);
            const bool a = engineTone(us, s.code, rate, kToneSeconds);
            // Nine significant digits are enough to bring back any float exactly. The plain "%.2f"
            // of the tag would not do: 5003.7f is really a little off 5003.7, and f0 holds that
            // exact float value.
            const bool b = soxTone(sx, s.sox, fmt("%.9g", f0), kToneSeconds);
            const ToneResult ru = a ? measureTone(us, f0) : ToneResult{};
            const ToneResult rs = b ? measureTone(sx, f0) : ToneResult{};
            const std::string name = std::string(s.name) + " " + fmt("%.2f", f0) + " Hz";
            add(name + " away from harmonics", "<= -120 dB", dbOr(ru, ru.away), dbOr(rs, rs.away),
                ru.ok && ru.away <= -120.0);
            add(name + " fundamental error", "<= 0.001 Hz", hzOr(ru, ru.freqError), hzOr(rs, rs.freqError),
                ru.ok && ru.freqError <= 0.001);
            // Band-limited waveforms overshoot at their edges, so a level that looks right can
            // still exceed full scale. This row checks the largest sample itself.
            add(name + " peak", "<= 1.0", ru.ok ? fmt("%.4f", ru.peak) : "n/a", rs.ok ? fmt("%.4f", rs.peak) : "n/a",
                ru.ok && ru.peak <= 1.0);
        }
    }
}

SweepSettings sweepSettings() {
    // Value initialisation zeroes the fields not named below. logSweep and bandSteps start from
    // these settings and replace the mode and the frequencies, and bandSteps adds a step time.
    SweepSettings s{};
    s.waveform = 0;
    s.level = 1.0f;
    s.sampleRate = 0.0f;
    s.pan = 0.0f;
    s.mode = static_cast<std::int32_t>(SweepMode::Smooth);
    s.cyclic = 0;
    s.freqFrom = static_cast<float>(kSweepFrom);
    s.freqTo = static_cast<float>(kSweepTo);
    s.duration = static_cast<float>(kSweepSeconds);
    s.dipsEnabled = 0;
    return s;
}

// A sine driven as the worker drives it: the schedule at each block's time, rate and
// volume set, then update. `settings` must outlive the job.
EngineRenderJob scheduledSine(const SweepSettings& settings, double seconds, int bandsPerOctave = kDialogBandsPerOctave) {
    // sampleRate is not set here and keeps the job's default. The callers analyse the result at
    // kRate, so the two have to agree.
    EngineRenderJob job;
    job.typeCode = 0;
    job.seconds = seconds;
    job.blockFrames = kBlock;
    // `settings` is captured by reference, so a temporary passed to scheduledSine would be gone by
    // the time the job is rendered. The callers keep theirs in a local variable that outlives the
    // render.
    job.drive = [&settings, bandsPerOctave](int, double t, BlockControls& c) {
        const SweepPoint p = evaluateSweep(settings, t, bandsPerOctave);
        // Once the schedule has finished, the controls are left untouched for that block instead
        // of taking values from a finished point.
        if (p.finished) return;
        c.rate = p.rate;
        c.volume = p.volume;
    };
    return job;
}

void sweep() {
    const SweepSettings settings = sweepSettings();
    // 21999 Hz in 10 s is 2199.9 Hz per second, or about 23.5 Hz per block. A constant lag of 1 ms
    // therefore shows as an offset of 2.2 Hz, which measureSweep turns into lagSeconds and removes
    // before it takes the errors.
    const double slope = (kSweepTo - kSweepFrom) / kSweepSeconds;
    const std::string us = workFile("us_sweep.wav");
    const std::string sx = workFile("sox_sweep.wav");

    const EngineRenderJob job = scheduledSine(settings, kSweepSeconds);
    std::string error;
    double cpu = 0.0;
    const bool a = renderThroughEngine(us, job, error, &cpu);
    if (!a) {
        std::fprintf(stderr, "engine sweep: %s\n", error.c_str());
        ++g_errors;
    }
    // The colon in "1:22000" asks SoX for a linear sweep, to match the Smooth schedule; logSweep
    // uses a slash for the exponential one.
    const bool b = runSox({"-D", "-n", "-r", std::to_string(kRate), "-e", "floating-point", "-b", "32", "-c", "1",
                           sx, "synth", fmt("%.0f", kSweepSeconds), "sine", "1:22000"});

    // Each sweep is held against its own reference: the engine against the schedule that drove it,
    // SoX against the straight line. The engine's figures thus show how well it follows the
    // schedule, not how straight the schedule is.
    auto schedule = [&settings](double t) { return static_cast<double>(evaluateSweep(settings, t).rate); };
    auto linear = [slope](double t) { return kSweepFrom + slope * t; };
    SweepFigures fu, fs;
    std::vector<double> x;
    // A count of -1 converts to the largest size_t and means the rest of the file. x is filled
    // again for SoX below, so the engine's figures must be taken before that.
    const bool okU = a && load(us, x, 0, static_cast<std::size_t>(-1));
    // Half a second at each end is left out, so the start and the end of the recording do not
    // enter the figures.
    if (okU) fu = measureSweep(x, kRate, schedule, slope, 0.5, kSweepSeconds - 0.5, kBlock);
    const bool okS = b && load(sx, x, 0, static_cast<std::size_t>(-1));
    if (okS) fs = measureSweep(x, kRate, linear, slope, 0.5, kSweepSeconds - 0.5, kBlock);

    // The same sweep with the rate held for each block: what a staircase looks like.
    SweepFigures stair;
    {
        engine::Oscillator osc;
        osc.prepare(kRate);
        const std::size_t n = static_cast<std::size_t>(kSweepSeconds * kRate);
        std::vector<float> buf(n);
        // 480000 frames are 937.5 blocks, so the last call renders only 256; the std::min keeps it
        // inside buf.
        for (std::size_t i = 0; i < n; i += kBlock) {
            const double t = static_cast<double>(i) / kRate;
            const double r = schedule(t);
            // Giving the same rate twice keeps it constant within the block. The frequency then
            // jumps by about 23.5 Hz from block to block, which shows the reader how large a
            // staircase the measurement reports.
            osc.render(buf.data() + i, static_cast<int>(std::min<std::size_t>(kBlock, n - i)), r, r);
        }
        std::vector<double> y(buf.begin(), buf.end());
        stair = measureSweep(y, kRate, schedule, slope, 0.5, kSweepSeconds - 0.5, kBlock);
    }

    auto hz = [](bool ok, double v) { return ok ? fmt("%.4f Hz", v) : std::string("n/a"); };
    add("sweep 1->22000 Hz/10 s median error", "<= 0.1 Hz", hz(okU, fu.medianErrorHz), hz(okS, fs.medianErrorHz),
        okU && fu.medianErrorHz <= 0.1);
    add("sweep 99th percentile error", "(shown)", hz(okU, fu.p99ErrorHz), hz(okS, fs.p99ErrorHz), okU);
    add("sweep staircase (p-p over 512 frames)", "<= 0.1 Hz", hz(okU, fu.staircaseHz), hz(okS, fs.staircaseHz),
        okU && fu.staircaseHz <= 0.1);
    add("sweep constant lag", "(removed)", okU ? fmt("%.2f ms", fu.lagSeconds * 1e3) : "n/a",
        okS ? fmt("%.2f ms", fs.lagSeconds * 1e3) : "n/a", okU);
    // Always passes: the row gives a scale for the two error rows above and has no target of its
    // own.
    add("  held-per-block sweep, for reference", "median / p-p",
        fmt("%.2f Hz", stair.medianErrorHz) + " / " + fmt("%.2f Hz", stair.staircaseHz), "", true);
    // cpu is in seconds for the whole render, so this is milliseconds of processor time per second
    // of sound. The limit of 2 ms/s is 0.2 % of one core. A failed render leaves cpu at 0, hence
    // the test of a.
    add("sweep render cost (engine, mix + write)", "<= 2 ms/s", fmt("%.3f ms/s", cpu * 1e3 / kSweepSeconds), "",
        a && cpu * 1e3 / kSweepSeconds <= 2.0);
}

// The logarithmic sweep, 20 Hz to 20 kHz in 10 s, against the ideal curve
// f0 · (f1/f0)^(t/T) in relative terms; SoX's exponential sweep ("20/20000") beside it.
void logSweep() {
    constexpr double f0 = 20.0;
    constexpr double f1 = 20000.0;
    SweepSettings settings = sweepSettings();
    settings.mode = static_cast<std::int32_t>(SweepMode::Logarithmic);
    settings.freqFrom = static_cast<float>(f0);
    settings.freqTo = static_cast<float>(f1);
    const std::string us = workFile("us_log_sweep.wav");
    const std::string sx = workFile("sox_log_sweep.wav");
    const EngineRenderJob job = scheduledSine(settings, kSweepSeconds);
    std::string error;
    const bool a = renderThroughEngine(us, job, error);
    if (!a) {
        std::fprintf(stderr, "engine log sweep: %s\n", error.c_str());
        ++g_errors;
    }
    const bool b = runSox({"-D", "-n", "-r", std::to_string(kRate), "-e", "floating-point", "-b", "32", "-c", "1",
                           sx, "synth", fmt("%.0f", kSweepSeconds), "sine", "20/20000"});
    // ln(1000) / 10 is about 0.691 per second: a lag of 1 ms is a constant relative error of about
    // 0.07 %, well above the 0.01 % target, which is why it has to be removed first.
    const double slope = std::log(f1 / f0) / kSweepSeconds;
    // Unlike in sweep(), the engine is compared with the formula itself and not with
    // evaluateSweep, so errors in the schedule's own curve count too.
    auto ideal = [=](double t) { return f0 * std::pow(f1 / f0, t / kSweepSeconds); };
    LogSweepFigures fu, fs;
    std::vector<double> x;
    const bool okU = a && load(us, x, 0, static_cast<std::size_t>(-1));
    if (okU) fu = measureLogSweep(x, kRate, ideal, slope, 0.5, kSweepSeconds - 0.5);
    const bool okS = b && load(sx, x, 0, static_cast<std::size_t>(-1));
    if (okS) fs = measureLogSweep(x, kRate, ideal, slope, 0.5, kSweepSeconds - 0.5);
    auto rel = [](bool ok, double v) { return ok ? fmt("%.5f %%", v * 100.0) : std::string("n/a"); };
    add("log sweep 20->20000 Hz/10 s median error", "<= 0.01 %", rel(okU, fu.medianRelative),
        rel(okS, fs.medianRelative), okU && fu.medianRelative <= 1e-4);
    add("log sweep 99th percentile error", "(shown)", rel(okU, fu.p99Relative), rel(okS, fs.p99Relative), okU);
    add("log sweep constant lag", "(removed)", okU ? fmt("%.2f ms", fu.lagSeconds * 1e3) : "n/a",
        okS ? fmt("%.2f ms", fs.lagSeconds * 1e3) : "n/a", okU);
}

// Third-octave steps from 20 Hz to 20 kHz (25.1 Hz to 19952.6 Hz), 250 ms each: each
// plateau's frequency, measured over 150 ms inside its step, against the exact
// mid-frequency 1000 · 10^(k/10). SoX has no band steps.
void bandSteps() {
    constexpr double kStep = 0.25;
    SweepSettings settings = sweepSettings();
    settings.mode = static_cast<std::int32_t>(SweepMode::Bands);
    settings.freqFrom = 20.0f;
    settings.freqTo = 20000.0f;
    settings.stepTime = static_cast<float>(kStep);
    // Gives the first band's index and the number of bands. With k from -16 (25.1 Hz) to 13
    // (19952.6 Hz) there are 30, and the job below lasts 30 * 0.25 = 7.5 s. Band -17, at 19.95 Hz,
    // lies just below the lower limit.
    const BandRange bands = bandRange(settings.freqFrom, settings.freqTo, 3);
    const std::string us = workFile("us_band_steps.wav");
    const EngineRenderJob job = scheduledSine(settings, bands.count * kStep, 3);
    std::string error;
    const bool a = renderThroughEngine(us, job, error);
    if (!a) {
        std::fprintf(stderr, "engine band steps: %s\n", error.c_str());
        ++g_errors;
    }
    std::vector<double> x;
    const bool ok = a && load(us, x, 0, static_cast<std::size_t>(-1));
    double worstHz = 0.0;
    double worstRelative = 0.0;
    if (ok) {
        for (int j = 0; j < bands.count; ++j) {
            const double exact = bandMidFrequency(bands.first + j, 3);
            // Measurement starts 75 ms into the step and ends 25 ms before the next one, so
            // neither transition touches it. For j = 1 the step begins at 0.25 s and the part runs
            // from 0.325 s to 0.475 s.
            const std::size_t first = static_cast<std::size_t>((j * kStep + 0.075) * kRate);
            const std::size_t count = static_cast<std::size_t>(0.15 * kRate);
            if (first + count > x.size()) break;
            const std::vector<double> part(x.begin() + static_cast<long>(first),
                                           x.begin() + static_cast<long>(first + count));
            const double error = std::fabs(measureFrequency(part, kRate, exact) - exact);
            worstHz = std::max(worstHz, error);
            // The largest error in Hz and the largest relative one are kept separately and may
            // come from different bands. Only the relative one is held against the target, 1e-5
            // being 0.001 %.
            worstRelative = std::max(worstRelative, error / exact);
        }
    }
    add("band steps 1/3 oct 25.1->19952.6 Hz: worst plateau", "<= 0.001 %",
        ok ? fmt("%.5f Hz", worstHz) + fmt(" (%.6f %%)", worstRelative * 100.0) : "n/a", "(no band steps)",
        ok && worstRelative <= 1e-5);
    add("band steps: bands in one pass", "30", ok ? std::to_string(bands.count) : "n/a", "", ok && bands.count == 30);
}

void cost() {
    struct TypeCode {
        const char* name;
        int code;
    };
    const TypeCode types[] = {{"sine", 0},  {"square", 1},     {"sawtooth", 2},   {"triangle", 4},
                              {"noise", 5}, {"pink noise", 6}, {"brown noise", 7}};
    const float rates[] = {1.0f, 20.13f, 100.37f, 1000.37f, 5003.7f, 15003.7f, 22000.0f};
    constexpr double kSeconds = 5.0;
    for (const TypeCode& t : types) {
        double worst = 0.0;
        float worstRate = 0.0f;
        double worstKernel = 0.0;
        for (float rate : rates) {
            double cpu = 0.0;
            // The output is discarded, which keeps disk writes out of the cost. A failed render is
            // counted in g_errors by engineTone, and that rate is left out of the maximum.
            if (!engineTone("/dev/null", t.code, rate, kSeconds, &cpu)) continue;
            const double perSecond = cpu * 1e3 / kSeconds;
            if (perSecond > worst) {
                worst = perSecond;
                worstRate = rate;
            }
            // The oscillator alone, without mixing and writing, at the same rate and block length.
            // Its maximum is kept apart from the engine's, so the kernel figure may belong to
            // another rate than the one shown in the row.
            engine::Oscillator osc;
            osc.prepare(kRate);
            osc.setType(static_cast<engine::OscillatorType>(t.code));
            std::vector<float> buf(kBlock);
            const double started = threadCpuSeconds();
            // Every call renders a full block, as buf has room for exactly one. 240000 frames are
            // 468.75 blocks, so 469 are rendered.
            for (int i = 0; i < static_cast<int>(kSeconds * kRate); i += kBlock) osc.render(buf.data(), kBlock, rate, rate);
            worstKernel = std::max(worstKernel, (threadCpuSeconds() - started) * 1e3 / kSeconds);
        }
        add(std::string("render cost ") + t.name + ", worst rate (" + fmt("%.2f", worstRate) + " Hz)", "<= 2 ms/s",
            fmt("%.3f ms/s", worst) + " (kernel " + fmt("%.3f", worstKernel) + ")", "", worst <= 2.0);
    }
}

void dips() {
    const double freqs[] = {100.0, 250.0, 500.0, 1000.0, 5000.0};
    for (double f : freqs) {
        // Full level, a dip to 0.1, full level, paused, playing again: each change at
        // a block's start, as the worker makes them.
        EngineRenderJob job;
        job.typeCode = 0;
        job.seconds = 1.2;
        job.blockFrames = kBlock;
        job.drive = [f](int, double t, BlockControls& c) {
            c.rate = static_cast<float>(f);
            // The change takes effect in the first block that starts at or after the given time.
            // For 0.3 s (frame 14400) that is frame 14848, or 0.309 s, still well inside the 20 ms
            // margin searched below.
            c.volume = (t >= 0.3 && t < 0.5) ? 0.1f : 1.0f;
            c.paused = (t >= 0.8 && t < 1.0);
        };
        const std::string path = workFile("us_dips_" + fmt("%.0f", f) + ".wav");
        std::string error;
        std::vector<double> x;
        if (!renderThroughEngine(path, job, error) || !load(path, x, 0, static_cast<std::size_t>(-1))) {
            // Only a failed render leaves text in `error`; a failed read has already been reported
            // by load.
            if (!error.empty()) std::fprintf(stderr, "dips: %s\n", error.c_str());
            ++g_errors;
            continue;
        }
        // The largest step between neighbouring samples of a full-scale sine: sin(w(n+1)) -
        // sin(wn) peaks at 2 sin(w/2). At 1000 Hz that is 0.131, at 100 Hz 0.0131. A volume change
        // that jumped would show a larger step, so a ratio above 1 means a click.
        const double own = 2.0 * std::sin(std::numbers::pi * f / kRate);
        auto at = [](double t) { return static_cast<std::size_t>(t * kRate); };
        const double margin = 0.02;  // s either side of each change
        const double start = maxJump(x, 0, at(margin));
        // Both edges of the dip are searched, down at 0.3 s and back up at 0.5 s, and the worse
        // one counts. The pause is treated in the same way.
        const double dipEdges =
            std::max(maxJump(x, at(0.3 - margin), at(0.3 + margin)), maxJump(x, at(0.5 - margin), at(0.5 + margin)));
        const double pauseEdges =
            std::max(maxJump(x, at(0.8 - margin), at(0.8 + margin)), maxJump(x, at(1.0 - margin), at(1.0 + margin)));
        std::string edge = "";
        // Measured only for the higher tones, where many periods fit into a short fade. At 100 Hz
        // a single period already takes 10 ms, too coarse to time the fall with.
        if (f >= 1000.0) {
            // 10 % to 90 % of the way into the dip (1.0 to 0.1), from the envelope.
            const std::vector<double> e = envelope(x);
            // The search begins before the edge, at full level. The fall is 0.9 deep, so 10 % of
            // it is reached at 1.0 - 0.09 = 0.91 and 90 % at 1.0 - 0.81 = 0.19; the time between
            // the two crossings is the figure.
            std::size_t hi = at(0.29);
            while (hi < e.size() && e[hi] > 1.0 - 0.1 * 0.9) ++hi;
            std::size_t lo = hi;
            while (lo < e.size() && e[lo] > 1.0 - 0.9 * 0.9) ++lo;
            edge = ", fall " + fmt("%.2f ms", static_cast<double>(lo - hi) * 1e3 / kRate);
        }
        const std::string name = "edges at " + fmt("%.0f", f) + " Hz: max jump / tone's own";
        // The factor 1.0000001 leaves room for rounding when the tone itself reaches its largest
        // step inside the searched stretch.
        add(name + ", dip", "<= 1.00", fmt("%.3f", dipEdges / own) + edge, "", dipEdges <= own * 1.0000001);
        add(name + ", pause", "<= 1.00", fmt("%.3f", pauseEdges / own), "", pauseEdges <= own * 1.0000001);
        add(name + ", start", "<= 1.00", fmt("%.3f", start / own), "", start <= own * 1.0000001);
    }
}

// Pink and brown noise beside SoX's `synth pinknoise` and `brownnoise`: the slope over
// the third-octave bands from 20 Hz to 20 kHz of a 60 s render, the level and DC, and the
// peak over 10 minutes; ours rendered through the engine (the kernel alone for the peak,
// since the mixer's safety stage would clamp an overshoot), each driven through the
// oscillator's type parameter.
void noises() {
    struct Noise {
        const char* name;
        int code;
        const char* sox;
        double slope;  // dB per octave of the power density
    };
    // Pink noise has a power density of 1/f, which halves with each octave (3.01 dB); brown noise
    // has 1/f², which falls to a quarter (6.02 dB).
    const Noise kNoises[] = {{"pink", 6, "pinknoise", -10.0 * std::log10(2.0)},
                             {"brown", 7, "brownnoise", -20.0 * std::log10(2.0)}};
    constexpr double kSlopeSeconds = 60.0;
    constexpr double kPeakSeconds = 600.0;
    constexpr int kSeeds = 20;
    for (const Noise& n : kNoises) {
        const std::string us = workFile(std::string("us_") + n.name + "_60s.wav");
        const std::string sx = workFile(std::string("sox_") + n.name + "_60s.wav");
        EngineRenderJob job;
        job.typeCode = n.code;
        job.seconds = kSlopeSeconds;
        job.sampleRate = kRate;
        job.blockFrames = kBlock;
        std::string error;
        double cpu = 0.0;
        const bool a = renderThroughEngine(us, job, error, &cpu);
        if (!a) {
            std::fprintf(stderr, "engine render of %s: %s\n", us.c_str(), error.c_str());
            ++g_errors;
        }
        const bool b = runSox({"-D", "-n", "-r", std::to_string(kRate), "-e", "floating-point", "-b", "32", "-c", "1",
                               sx, "synth", fmt("%.0f", kSlopeSeconds), n.sox});
        const std::size_t frames = static_cast<std::size_t>(kSlopeSeconds * kRate);
        std::vector<double> x;
        BandSlope su, ss;
        double usRms = 0.0, usMean = 0.0, soxRms = 0.0, soxMean = 0.0;
        // The spectrum is taken over the whole signal, so a file shorter than 60 s is refused: its
        // bands would scatter more and could not be compared with the other column.
        const bool okU = a && load(us, x, 0, frames) && x.size() == frames;
        if (okU) {
            su = thirdOctaveSlope(x, kRate, n.slope);
            usRms = rms(x);
            usMean = mean(x);
        }
        const bool okS = b && load(sx, x, 0, frames) && x.size() == frames;
        if (okS) {
            ss = thirdOctaveSlope(x, kRate, n.slope);
            soxRms = rms(x);
            soxMean = mean(x);
        }
        auto worst = [](bool ok, const BandSlope& s) {
            if (!ok) return std::string("n/a");
            std::size_t at = 0;
            // worstDb holds only the size of the deviation, so the band it belongs to is looked up
            // again to print its frequency.
            for (std::size_t i = 0; i < s.deviationDb.size(); ++i)
                if (std::fabs(s.deviationDb[i]) > std::fabs(s.deviationDb[at])) at = i;
            return fmt("%.2f dB", s.worstDb) + " (" + fmt("%.0f Hz", s.midHz.empty() ? 0.0 : s.midHz[at]) + ")";
        };
        const std::string name = std::string(n.name) + " noise";
        add(name + ": worst 1/3-oct deviation, 20 Hz-20 kHz, 60 s", "<= 0.5 dB", worst(okU, su), worst(okS, ss),
            okU && su.worstDb <= 0.5);

        // The scatter of that figure: the same measure for 20 seeds, of the kernel alone.
        {
            std::vector<double> worsts;
            // Mid-frequencies from k = -17 (19.95 Hz) to 13 make at most 31 bands. The summing
            // loop below stops at the shorter of the two lengths, and entries without a band stay
            // 0 and do not affect the maximum.
            std::vector<double> sums(31, 0.0);
            std::vector<double> y(frames);
            std::vector<float> buf(kBlock);
            for (int seed = 1; seed <= kSeeds; ++seed) {
                // A new oscillator for every seed, so no filter or generator state carries over
                // from one run to the next.
                engine::Oscillator osc;
                osc.setNoiseSeed(static_cast<std::uint64_t>(seed));
                osc.prepare(kRate);
                osc.setType(static_cast<engine::OscillatorType>(n.code));
                for (std::size_t i = 0; i < frames; i += kBlock) {
                    osc.render(buf.data(), kBlock, 0.0, 0.0);
                    for (std::size_t j = 0; j < static_cast<std::size_t>(kBlock) && i + j < frames; ++j) y[i + j] = buf[j];
                }
                const BandSlope s = thirdOctaveSlope(y, kRate, n.slope);
                worsts.push_back(s.worstDb);
                // Averaging the signed deviations lets the random scatter cancel, by a factor of
                // about 4.5 (the root of 20) for independent runs, while a lasting tilt or bump in
                // the spectrum remains. That is why the target for the average is stricter than
                // for a single run.
                for (std::size_t k = 0; k < sums.size() && k < s.deviationDb.size(); ++k) sums[k] += s.deviationDb[k] / kSeeds;
            }
            std::sort(worsts.begin(), worsts.end());
            double meanWorst = 0.0;
            for (double d : sums) meanWorst = std::max(meanWorst, std::fabs(d));
            const int over = static_cast<int>(std::count_if(worsts.begin(), worsts.end(), [](double w) { return w > 0.5; }));
            add("  the same over 20 seeds: median / max / over 0.5 dB", "(shown)",
                fmt("%.2f", worsts[worsts.size() / 2]) + " / " + fmt("%.2f dB", worsts.back()) + " / " +
                    std::to_string(over),
                "", true);
            add("  band deviations averaged over 20 seeds, worst", "<= 0.2 dB", fmt("%.3f dB", meanWorst), "",
                meanWorst <= 0.2);
        }
        auto level = [](bool ok, double r, double m) {
            return ok ? fmt("%.2f dBFS", 20.0 * std::log10(r)) + ", DC " + fmt("%.1e", m) : std::string("n/a");
        };
        // The level may be 0.25 dB off -18 dBFS. The mean may be at most 1 % of the RMS, which at
        // -18 dBFS (0.126) is about 0.0013.
        add(name + ": RMS level, DC (mean)", "-18 dBFS", level(okU, usRms, usMean), level(okS, soxRms, soxMean),
            okU && std::fabs(20.0 * std::log10(usRms) + 18.0) <= 0.25 && std::fabs(usMean) <= 0.01 * usRms);
        add(name + ": render cost (engine, mix + write)", "<= 1 ms/s", fmt("%.3f ms/s", cpu * 1e3 / kSlopeSeconds),
            "", a && cpu * 1e3 / kSlopeSeconds <= 1.0);

        // Peak over 10 minutes.
        double usPeak = 0.0;
        {
            engine::Oscillator osc;
            osc.prepare(kRate);
            osc.setType(static_cast<engine::OscillatorType>(n.code));
            std::vector<float> buf(kBlock);
            for (long i = 0; i < static_cast<long>(kPeakSeconds * kRate); i += kBlock) {
                osc.render(buf.data(), kBlock, 0.0, 0.0);
                // A NaN would slip through std::max unnoticed, since every comparison with it is
                // false. Counting non-finite samples as 1e9 makes the row fail instead.
                for (float v : buf) usPeak = std::max(usPeak, std::isfinite(v) ? std::fabs(static_cast<double>(v)) : 1e9);
            }
        }
        const std::string sxLong = workFile(std::string("sox_") + n.name + "_600s.wav");
        double soxPeak = 0.0;
        // The file is read only when sox has succeeded, so a missing sox does not count as a read
        // error. x then holds 28.8 million doubles, about 230 MB.
        const bool okP = runSox({"-D", "-n", "-r", std::to_string(kRate), "-e", "floating-point", "-b", "32", "-c", "1",
                                 sxLong, "synth", fmt("%.0f", kPeakSeconds), n.sox}) &&
                         load(sxLong, x, 0, static_cast<std::size_t>(-1));
        if (okP) soxPeak = peakAbs(x);
        std::remove(sxLong.c_str());  // 115 MB: not kept for listening
        auto peak = [](bool ok, double p) { return ok ? fmt("%.3f", p) + " (" + fmt("%.2f dBFS", 20.0 * std::log10(p)) + ")" : std::string("n/a"); };
        add(name + ": peak over 10 minutes", "< 1.0", peak(true, usPeak), peak(okP, soxPeak), usPeak < 1.0);
    }
}

void print() {
    // Widths are minimums: a longer text is printed in full and pushes the rest of its line to the
    // right.
    std::printf("\n%-52s %-14s %-30s %s\n", "figure", "target", "Quorvel", "SoX synth");
    std::printf("%s\n", std::string(128, '-').c_str());
    for (const Row& r : g_rows)
        std::printf("%-52s %-14s %-30s %-18s %s\n", r.figure.c_str(), r.target.c_str(), r.us.c_str(), r.sox.c_str(),
                    r.pass ? "" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [work-directory]\n", argv[0]);
        return 2;
    }
    if (argc == 2) {
        g_dir = argv[1];
        std::error_code error;
        // A directory that already exists is not an error here, and files of the same names in it
        // are overwritten by the renders.
        std::filesystem::create_directories(g_dir, error);
        if (error) {
            std::fprintf(stderr, "%s: %s\n", g_dir.c_str(), error.message().c_str());
            return 2;
        }
    } else {
        const std::filesystem::path made = quorvel::testsupport::makeTempFolder("quorvel-quality");
        if (made.empty()) {
            std::fprintf(stderr, "no temporary folder could be made\n");
            return 2;
        }
        g_dir = made.string();
    }

    const bool temporary = argc < 2;
    const auto started = std::chrono::steady_clock::now();
    // The first call builds the tables, and the clock around it shows what that costs. Doing it
    // before any render also keeps the building time out of the processor figures that follow.
    const engine::WavetableBank& bank = engine::WavetableBank::instance();
    const double firstCall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("Quorvel sound quality beside SoX: %d Hz, float32, blocks of %d frames; files in %s%s\n", kRate, kBlock,
                g_dir.c_str(), temporary ? " (removed at the end)" : "");
    std::printf("wavetables: %.1f MB, built in %.1f ms (first prepare: %.1f ms)\n", bank.bytes() / 1048576.0,
                bank.buildSeconds() * 1e3, firstCall * 1e3);

    tones();
    sweep();
    logSweep();
    bandSteps();
    cost();
    dips();
    noises();
    print();
    if (temporary) {
        // Names whose files were never written, or are already gone, simply fail to be removed,
        // and that is ignored.
        for (const std::string& f : g_files) std::remove(f.c_str());
        std::error_code ignored;  // a folder that others wrote into stays
        std::filesystem::remove(g_dir, ignored);
    }
    // Errors outrank missed targets, since figures are then lacking. A sox that could not be
    // started is not among them, so the engine can meet every target and the program return 0
    // without it.
    if (g_errors > 0) {
        std::printf("\n%d render or read errors\n", g_errors);
        return 2;
    }
    std::printf("\n%s\n", g_failures == 0 ? "every target met" : (std::to_string(g_failures) + " targets missed").c_str());
    return g_failures == 0 ? 0 : 1;
}
