// quorvel-render beside `sox -n FILE synth ...`: the same length and format, speed as a
// multiple of real time on one core, and the figures of the quality benchmark measured
// on both files and on the live path (the engine's offline writer driven as the sweep
// worker drives it, as in quorvel_quality_bench).
//
// Usage: quorvel_render_bench [work-directory] [--cpu N]
// The files go to the work directory (default: a fresh one under /dev/shm, or /tmp),
// each removed once measured. The process and the programs it runs are pinned to one
// core (N, default the last one). Exit status 0 when every target is met, 1 when one
// is missed, 2 when something could not be rendered or read.
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/quality/EngineRender.h"
#include "bench/quality/QualityAnalysis.h"
#include "sweep/SweepSchedule.h"

// Measures a renderer against two references, SoX and the engine's live path, and turns the
// results into table rows. main settles the directory and the core first, because the measuring
// steps write under g_dir and the programs they start inherit the core. speed, qualityFigures and
// sweep then run in turn: they start programs through run or drive the engine in this process,
// read files back for the quality figures, and hand formatted text to add. g_rows, g_failures and
// g_errors gather the outcome, from which main prints the table and derives the exit status.
extern char** environ;

namespace {

using namespace quorvel;
using namespace quorvel::quality;
namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr double kLead = 0.2;
constexpr std::size_t kFrames = 1u << 18;
// Lead, analysis window and a small tail: 0.2 + 262144 / 48000 + 0.05 is about 5.711 s. The tail
// keeps the window inside the file when the length is rounded to milliseconds for the command
// line: 5.711 s is 274128 frames, and 9600 + 262144 = 271744 are needed.
constexpr double kToneSeconds = kLead + static_cast<double>(kFrames) / kRate + 0.05;
// Speed: two lengths, so that the start-up (the wavetables, about 0.1 s of CPU) can be
// told apart from the render itself.
constexpr double kShortSeconds = 60.0;
constexpr double kLongSeconds = 600.0;

std::string g_dir;
// Targets missed, kept apart from g_errors because a file that could not be produced or read gives
// a different exit status from a figure that is merely too poor.
int g_failures = 0;
int g_errors = 0;

// One table line. The figures are already text, so a column can hold "n/a" or stay empty; the
// verdict therefore has to be settled by the caller, while it still has the numbers.
struct Row {
    std::string figure, target, render, live, sox;
    bool pass;
};
std::vector<Row> g_rows;

// The format must take exactly one double. Text beyond 63 characters is cut off rather than
// overrunning the buffer.
std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

void add(Row row) {
    // Counting here keeps g_failures equal to the number of rows marked MISSED, as long as rows
    // are added through this function alone.
    if (!row.pass) ++g_failures;
    g_rows.push_back(std::move(row));
}

struct Run {
    bool ok = false;
    double cpu = 0.0;   // user + system of the child, s
    double wall = 0.0;  // s
};

// Runs argv (no shell); CPU time from the child's own resource usage.
Run run(std::vector<std::string> args) {
    Run r;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // The p variant searches PATH, so plain "sox" is found. A program that cannot be started
    // leaves ok false and both times zero.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "%s could not be started\n", argv[0]);
        return r;
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, whereas getrusage for children would add up every
    // earlier run as well.
    if (wait4(pid, &status, 0, &usage) != pid) return r;
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    // A child ended by a signal has no exit status, so WIFEXITED has to be checked first.
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!r.ok) std::fprintf(stderr, "%s failed\n", argv[0]);
    return r;
}

std::vector<std::string> soxArgs(const std::string& path, const std::string& format, double seconds,
                                 const std::vector<std::string>& synth) {
    // The order matters to SoX: -n stands for the empty input, the options after it describe the
    // next file named, which is the output, and the effect follows that path.
    std::vector<std::string> a = {"sox", "-n", "-r", std::to_string(kRate)};
    if (format == "f32") {
        a.insert(a.end(), {"-e", "floating-point", "-b", "32"});
    } else {
        // Any format other than "f32" and "s16" ends up as 24-bit integers.
        a.insert(a.end(), {"-e", "signed-integer", "-b", format == "s16" ? "16" : "24"});
    }
    a.insert(a.end(), {"-c", "2", path, "synth", fmt("%.3f", seconds)});
    a.insert(a.end(), synth.begin(), synth.end());
    return a;
}

std::vector<std::string> renderArgs(const std::string& path, const std::string& format, double seconds,
                                    const std::vector<std::string>& options) {
    std::vector<std::string> a = {QUORVEL_RENDER_BINARY, "--quiet", "--rate", std::to_string(kRate), "--format", format,
                                  "--length", fmt("%.3f", seconds)};
    a.insert(a.end(), options.begin(), options.end());
    a.push_back(path);
    return a;
}

// The same waveform under three naming schemes: name for the renderer's --waveform, code for the
// engine's oscillator type, and sox for the synth effect. The codes follow the engine's numbering,
// which is why 3 is skipped.
struct Waveform {
    const char* name;
    int code;
    const char* sox;
};
const Waveform kWaveforms[] = {{"sine", 0, "sine"},
                               {"square", 1, "square"},
                               {"sawtooth", 2, "sawtooth"},
                               {"triangle", 4, "triangle"},
                               {"noise", 5, "whitenoise"}};

void speed(const std::string& format) {
    for (const Waveform& w : kWaveforms) {
        const std::string path = g_dir + "/speed.wav";
        const std::vector<std::string> us = {"--waveform", w.name, "--mode", "constant", "--from", "1000.37"};
        std::vector<std::string> sx = {w.sox};
        // White noise has no pitch, so SoX gets no frequency for it.
        if (std::string(w.name) != "noise") sx.push_back("1000.37");
        // The four runs overwrite one path in turn, so at most one large file exists at a time.
        const Run us1 = run(renderArgs(path, format, kShortSeconds, us));
        const Run us2 = run(renderArgs(path, format, kLongSeconds, us));
        const Run sx1 = run(soxArgs(path, format, kShortSeconds, sx));
        const Run sx2 = run(soxArgs(path, format, kLongSeconds, sx));
        fs::remove(path);
        if (!us1.ok || !us2.ok) ++g_errors;
        const double usWhole = kLongSeconds / us2.cpu;
        // Subtracting the short run cancels the start-up cost. With 0.1 s of start-up and 0.0015 s
        // of CPU per rendered second, the runs cost 0.19 s and 1.0 s: 600 / 1.0 gives 600x for the
        // whole file, but 540 / 0.81 gives about 667x for the render alone. The floor of 1e-9
        // avoids dividing by zero or a negative difference.
        const double usMarginal = (kLongSeconds - kShortSeconds) / std::max(1e-9, us2.cpu - us1.cpu);
        const double sxWhole = kLongSeconds / sx2.cpu;
        const double sxMarginal = (kLongSeconds - kShortSeconds) / std::max(1e-9, sx2.cpu - sx1.cpu);
        add({std::string("speed ") + w.name + " " + format + ", 600 s file (render alone)", ">= 500x",
             fmt("%.0fx", usWhole) + " (" + fmt("%.0fx", usMarginal) + ")", "",
             sx2.ok ? fmt("%.0fx", sxWhole) + " (" + fmt("%.0fx", sxMarginal) + ")" : "n/a",
             us1.ok && us2.ok && usMarginal >= 500.0});
    }
}

bool load(const std::string& path, std::vector<double>& x, std::size_t first, std::size_t count) {
    return loadChannel(path, x, first, count, g_errors);
}

struct Tone {
    bool ok = false;
    double away = 0, thdn = 0, freqError = 0, peak = 0;
};

Tone measureTone(const std::string& path, double f0) {
    Tone t;
    std::vector<double> x;
    // Skips the first 9600 frames, the lead, and insists on a full window; a shorter file leaves
    // ok false, which later prints "n/a" and fails the row.
    if (!load(path, x, static_cast<std::size_t>(kLead * kRate), kFrames) || x.size() != kFrames) return t;
    t.ok = true;
    t.away = awayFromHarmonicsDb(x, kRate, f0);
    t.thdn = thdPlusNoiseDb(x, kRate, f0);
    t.freqError = std::fabs(measureFrequency(x, kRate, f0) - f0);
    t.peak = peakAbs(x);
    fs::remove(path);
    return t;
}

// The live path's file: the engine's offline writer driven as the worker drives it.
bool liveTone(const std::string& path, int code, float rate) {
    EngineRenderJob job;
    job.typeCode = code;
    job.seconds = kToneSeconds;
    job.sampleRate = kRate;
    job.blockFrames = 512;
    job.drive = [rate](int, double, BlockControls& c) { c.rate = rate; };
    std::string error;
    if (!renderThroughEngine(path, job, error)) {
        std::fprintf(stderr, "live path: %s\n", error.c_str());
        // Counted here, so qualityFigures adds an error only for the renderer's own failure.
        ++g_errors;
        return false;
    }
    return true;
}

std::string db(const Tone& t, double v) { return t.ok ? fmt("%.1f dB", v) : "n/a"; }
std::string hz(const Tone& t, double v) { return t.ok ? fmt("%.6f Hz", v) : "n/a"; }

// At least as good as the live path, within the analysis' own spread.
constexpr double kDbSlack = 1.0;

void qualityFigures() {
    const float rates[] = {20.13f, 1000.37f, 5003.7f, 15003.7f};
    for (const Waveform& w : kWaveforms) {
        // Noise has no harmonics or fundamental to measure against.
        if (std::string(w.name) == "noise") continue;
        for (float rate : rates) {
            // The sine is measured at one rate only. The exact float comparison works because both
            // sides come from the same literal.
            if (std::string(w.name) == "sine" && rate != 1000.37f) continue;
            const double f0 = rate;
            // Nine significant digits are enough to recover the same float, so the command lines
            // ask for the rate the live path is given.
            const std::string rateText = fmt("%.9g", f0);
            const std::string us = g_dir + "/us.wav", live = g_dir + "/live.wav", sx = g_dir + "/sox.wav";
            const bool a = run(renderArgs(us, "f32", kToneSeconds,
                                          {"--waveform", w.name, "--mode", "constant", "--from", rateText}))
                               .ok;
            const bool b = liveTone(live, w.code, rate);
            const bool c = run(soxArgs(sx, "f32", kToneSeconds, {w.sox, rateText})).ok;
            const Tone tu = a ? measureTone(us, f0) : Tone{};
            const Tone tl = b ? measureTone(live, f0) : Tone{};
            const Tone ts = c ? measureTone(sx, f0) : Tone{};
            if (!a) ++g_errors;
            const std::string name = std::string(w.name) + " " + fmt("%.2f", f0) + " Hz";
            if (std::string(w.name) == "sine") {
                // Lower is better: with the live path at -120.0 dB, anything up to -119.0 dB
                // passes. Both measurements must exist, since a missing live figure leaves nothing
                // to compare with.
                add({name + " THD+N", "<= live", db(tu, tu.thdn), db(tl, tl.thdn), db(ts, ts.thdn),
                     tu.ok && tl.ok && tu.thdn <= tl.thdn + kDbSlack});
            } else {
                add({name + " away from harmonics", "<= live", db(tu, tu.away), db(tl, tl.away), db(ts, ts.away),
                     tu.ok && tl.ok && tu.away <= tl.away + kDbSlack});
            }
            // This limit and the peak's are absolute, so they hold even when the live path could
            // not be measured.
            add({name + " fundamental error", "<= 0.001 Hz", hz(tu, tu.freqError), hz(tl, tl.freqError),
                 hz(ts, ts.freqError), tu.ok && tu.freqError <= 0.001});
            add({name + " peak", "<= 1.0", tu.ok ? fmt("%.4f", tu.peak) : "n/a", tl.ok ? fmt("%.4f", tl.peak) : "n/a",
                 ts.ok ? fmt("%.4f", ts.peak) : "n/a", tu.ok && tu.peak <= 1.0});
        }
    }
}

void sweep() {
    constexpr double kSeconds = 10.0;
    constexpr double kFrom = 1.0, kTo = 22000.0;
    // Zero-initialised, so cyclic and dips stay off. These settings must agree with the renderer's
    // command line below, because the schedule built from them is the reference for its file too.
    SweepSettings s{};
    s.level = 1.0f;
    s.mode = static_cast<std::int32_t>(SweepMode::Smooth);
    s.freqFrom = static_cast<float>(kFrom);
    s.freqTo = static_cast<float>(kTo);
    s.duration = static_cast<float>(kSeconds);
    // (22000 - 1) / 10 = 2199.9 Hz per second, so the straight line used for SoX stands at 11000.5
    // Hz after 5 s.
    const double slope = (kTo - kFrom) / kSeconds;
    auto schedule = [&s](double t) { return static_cast<double>(evaluateSweep(s, t).rate); };
    auto linear = [slope](double t) { return kFrom + slope * t; };

    const std::string us = g_dir + "/us_sweep.wav", live = g_dir + "/live_sweep.wav", sx = g_dir + "/sox_sweep.wav";
    const bool a = run(renderArgs(us, "f32", kSeconds, {"--no-cyclic", "--from", "1", "--to", "22000", "--duration", "10"})).ok;
    EngineRenderJob job;
    job.typeCode = 0;
    job.seconds = kSeconds;
    job.sampleRate = kRate;
    job.blockFrames = 512;
    job.drive = [&s](int, double t, BlockControls& c) {
        const SweepPoint p = evaluateSweep(s, t);
        // Once the sweep has finished, the controls are left untouched for that block.
        if (p.finished) return;
        c.rate = p.rate;
        c.volume = p.volume;
    };
    std::string error;
    const bool b = renderThroughEngine(live, job, error);
    const bool c = run(soxArgs(sx, "f32", kSeconds, {"sine", "1:22000"})).ok;
    if (!a || !b) ++g_errors;
    SweepFigures fu, fl, fs_;
    std::vector<double> x;
    // The count of -1 becomes the largest size_t, asking for the whole channel. x is reused for
    // the three files, so each must be measured before the next is loaded.
    const bool okU = a && load(us, x, 0, static_cast<std::size_t>(-1));
    if (okU) fu = measureSweep(x, kRate, schedule, slope, 0.5, kSeconds - 0.5, 64);
    const bool okL = b && load(live, x, 0, static_cast<std::size_t>(-1));
    // 512 matches blockFrames above, the step at which the live path's rate changes; the
    // renderer's file is measured with 64. Half a second is left out at both ends.
    if (okL) fl = measureSweep(x, kRate, schedule, slope, 0.5, kSeconds - 0.5, 512);
    const bool okS = c && load(sx, x, 0, static_cast<std::size_t>(-1));
    if (okS) fs_ = measureSweep(x, kRate, linear, slope, 0.5, kSeconds - 0.5, 512);
    for (const std::string& p : {us, live, sx}) fs::remove(p);
    auto h = [](bool ok, double v) { return ok ? fmt("%.4f Hz", v) : std::string("n/a"); };
    add({"sweep 1->22000 Hz/10 s median error", "<= live", h(okU, fu.medianErrorHz), h(okL, fl.medianErrorHz),
         h(okS, fs_.medianErrorHz), okU && okL && fu.medianErrorHz <= fl.medianErrorHz + 0.0005});
    add({"sweep 99th percentile error", "<= live", h(okU, fu.p99ErrorHz), h(okL, fl.p99ErrorHz),
         h(okS, fs_.p99ErrorHz), okU && okL && fu.p99ErrorHz <= fl.p99ErrorHz + 0.001});
    add({"sweep staircase (p-p over one block)", "<= live", h(okU, fu.staircaseHz), h(okL, fl.staircaseHz),
         h(okS, fs_.staircaseHz), okU && okL && fu.staircaseHz <= fl.staircaseHz + 0.0005});
    // Reported for information: no limit is set on the lag, and the row passes once the renderer's
    // file was readable.
    add({"sweep constant lag", "(one block)", okU ? fmt("%.2f ms", fu.lagSeconds * 1e3) : "n/a",
         okL ? fmt("%.2f ms", fl.lagSeconds * 1e3) : "n/a", okS ? fmt("%.2f ms", fs_.lagSeconds * 1e3) : "n/a", okU});
}

}  // namespace

int main(int argc, char** argv) {
    int cpu = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)) - 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--cpu" && i + 1 < argc) {
            cpu = std::atoi(argv[++i]);
        } else {
            g_dir = arg;
        }
    }
    bool temporary = false;
    if (g_dir.empty()) {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        // The process id keeps benchmarks running at the same time out of each other's files.
        g_dir = (base / ("quorvel-render-bench-" + std::to_string(getpid()))).string();
        temporary = true;
    }
    fs::create_directories(g_dir);
    // Pinned to one core; the programs it runs inherit the pinning.
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    // Done before any measuring, as children and new threads take over the mask. Failure only
    // warns, since the quality figures do not depend on the core.
    if (sched_setaffinity(0, sizeof set, &set) != 0) {
        std::fprintf(stderr, "cannot pin to core %d; timing on any core\n", cpu);
    }

    speed("f32");
    speed("s16");
    qualityFigures();
    sweep();

    std::printf("\n%-52s %-12s %-22s %-22s %s\n", "figure", "target", "quorvel-render", "live path", "SoX synth");
    std::printf("%s\n", std::string(140, '-').c_str());
    for (const Row& r : g_rows) {
        std::printf("%-52s %-12s %-22s %-22s %-22s%s\n", r.figure.c_str(), r.target.c_str(), r.render.c_str(),
                    r.live.c_str(), r.sox.c_str(), r.pass ? "" : " MISSED");
    }
    std::printf("\n%d targets missed\n", g_failures);
    // A directory named by the user is kept; only the one made here is deleted.
    if (temporary) fs::remove_all(g_dir);
    // Errors outrank misses, because a row without a measurement also counts as missed.
    if (g_errors > 0) return 2;
    return g_failures > 0 ? 1 : 0;
}
