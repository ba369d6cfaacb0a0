// Checks a recording of the program's default sweep: a 100 % sine whose frequency rises
// linearly from 1 Hz to 22000 Hz in 10 s and then starts again.
//
// Usage: quorvel_e2e_check MODE RECORDING.wav [HOST_SHARE [STALLS RECORDING_START]]
//        quorvel_e2e_check probe STALLS
//   sweep   the recording starts before the tone: the track follows the schedule, the
//           cycle starts again after 10 s, the level is full scale, nothing drops out
//   drift   as sweep, over several cycles, and the lag at the end is the lag at the start
//   resume  the recording starts while the sweep runs (after the sound came back): the
//           tone is there, it follows the schedule's slope, nothing drops out
//   log     the recording starts before the tone of a cyclic logarithmic sweep from 200 to
//           12000 Hz in 4 s: the track follows f0 · (f1/f0)^(t/T) with a constant lag, in
//           relative terms, over two cycles or more, and nothing drops out
//   bands   the recording starts before the tone of cyclic third-octave steps from 900 to
//           5100 Hz, 250 ms each: every plateau holds its exact mid-frequency 1000 ..
//           5011.9 Hz in order, each step lasts its time, and nothing drops out
// HOST_SHARE: the percentage of processor time that the host of a virtual machine took
// from it while the recording ran (0 on real hardware). From kMaxHostShare on, the whole
// machine stalls for tens of milliseconds now and then, the sound server with it, and a
// dropout can no longer be told from those stalls: dropouts are then only reported.
// STALLS: the stalls of the whole machine that the probe saw while the recording ran,
// and RECORDING_START the wall-clock time at which the recorder started. A dropout that
// meets such a stall is the machine's, not the program's: it is reported, not judged.
//
// probe: until SIGINT or SIGTERM, one thread on each processor it may use sleeps 1 ms at
// a time and appends each wake-up that came more than kStall late to STALLS as "from to"
// in wall-clock seconds. Started at real-time priority where the system allows, a thread
// misses its wake-up only when its processor stalls: the host of a virtual machine took
// it away, or the kernel held it. The host takes one virtual processor at a time, and
// the sound server's thread may be on any of them: each is watched.
// Reads a 16-bit PCM or float WAV (any rate, one or two channels), prints every figure
// and exits 0 when all lie within their bounds, 1 when one does not, 3 when the only
// fault is a dropout, 2 when the file or the arguments are bad.
//
// How the track is read: the frequency over short windows, from the interpolated rising
// zero crossings, is turned back into the schedule time that plays it, and the lag of
// a window is its recording time (from the tone's onset) minus that schedule time. The
// onset is the first sample that is not digital silence, so the lag holds the output's
// buffering plus the block over which the mixer glides to a published rate.
//
// Bounds, from what the engine guarantees:
// - the lag is constant: the device output's buffer is fixed, so the median lag may
//   move by at most kMaxLagChange between the first and the last cycle;
// - the mixer follows every rate the worker publishes within one block; a worker kept
//   from the processor holds the heard rate and then jumps. A reading that strays by
//   more than kMaxJump from the median lag, or a jump between close readings larger
//   than kMaxJump, is a staircase;
// - the median reading lies within kMaxMedianError of the schedule shifted by the lag;
// - the output never leaves a gap: a run of exact zeros of kMaxSilence or more inside
//   the tone is a dropout.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

#include "support/WavReader.h"

namespace {

constexpr double kFrom = 1.0, kTo = 22000.0, kDuration = 10.0;
constexpr double kSlope = (kTo - kFrom) / kDuration;  // Hz per second

constexpr double kMaxJump = 0.020;        // s of schedule
constexpr double kMaxMedianError = 5.0;   // Hz
constexpr double kMaxLagChange = 0.003;   // s
constexpr double kMaxSilence = 0.002;     // s
constexpr double kMaxOnsetLag = 0.060;    // s: buffering, one glide block, the first blocks
constexpr double kWindow = 0.005;         // s, one reading
constexpr double kMaxHostShare = 2.0;     // %: see the usage above
// A wake-up later than this is a stall of the machine: the probe sleeps 1 ms in the
// real-time class, and wakes within microseconds on a machine that runs. On a shared
// two-core virtual machine stalls of 5 to 10 ms come several a minute, often in bursts,
// and such a burst outlasts what the output's 20 ms leave once the server has taken its
// next 5 ms and passed its request on: the gaps seen there met them.
constexpr double kStall = 0.004;          // s
constexpr double kStallReach = 0.25;      // s: recording clock against wall clock, at most
// The Windows program plays through Wine's sound driver, which plays on after a gap with
// its lag moved: grown, or, when the driver drops what it had queued, shrunk again (by
// 156 ms at once in one run on a busy host). Its recordings are judged by this checker
// built for Windows, and there every silence of half a millisecond or more (which a
// sine above 660 Hz never holds) starts a stretch with a lag of its own. The driver may
// take a few blocks after the gap to settle on its new lag (30 ms in one run on two
// busy cores): the readings within kSettle after such a silence are not judged.
#if defined(_WIN32)
constexpr bool kGapsMoveTheLag = true;
#else
constexpr bool kGapsMoveTheLag = false;
#endif
constexpr double kShortestSilence = 0.0005;  // s
constexpr double kSettle = 0.1;             // s

// The part of each cycle that is read: from 660 Hz (enough crossings in a window) to
// 11 kHz (over four samples a period at 48 kHz), well away from the restart.
constexpr double kReadFrom = 0.3, kReadTo = 5.0;

struct Reading {
    double time;      // s from the onset: midpoint of the window's first and last crossing
    double frequency; // Hz
    int cycle;        // which cycle of the sweep
    double lag;       // s: time minus the schedule time that plays this frequency
};

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Frequency from the rising zero crossings in [from, to), interpolated between samples;
// the time is the midpoint of the first and the last crossing.
std::optional<std::pair<double, double>> measure(const std::vector<float>& x, int rate, size_t from, size_t to) {
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = std::max<size_t>(from, 1); i < to && i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = (i - 1) + static_cast<double>(-x[i - 1]) / static_cast<double>(x[i] - x[i - 1]);
            if (crossings == 0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 3) return std::nullopt;
    return std::make_pair((first + last) / 2.0 / rate, (crossings - 1) * static_cast<double>(rate) / (last - first));
}

struct Figures {
    bool ok = true;      // every figure but the gaps
    bool gapless = true; // no dropout judged
    void check(bool good, const char* format, auto... values) {
        ok = ok && good;
        print(good, format, values...);
    }
    void checkGaps(bool good, const char* format, auto... values) {
        gapless = gapless && good;
        print(good, format, values...);
    }
    // 0 when all hold, 3 when only a dropout failed, 1 otherwise.
    int status() const { return !ok ? 1 : !gapless ? 3 : 0; }

private:
    static void print(bool good, const char* format, auto... values) {
        std::printf("%s ", good ? "ok  " : "FAIL");
        std::printf(format, values...);
        std::printf("\n");
    }
};

// Whether [from, to) holds half a millisecond (at 48 kHz) of exact zeros, which a sine
// above 660 Hz never does.
bool holdsSilence(const std::vector<float>& x, size_t from, size_t to) {
    size_t run = 0;
    for (size_t i = from; i < to && i < x.size(); ++i) {
        run = x[i] == 0.0f ? run + 1 : 0;
        if (run >= 24) return true;
    }
    return false;
}

// Readings over every cycle from `onset`, with the lag of each against a schedule whose
// time 0 is `origin` seconds after the onset (0 for a recording from the start).
std::vector<Reading> readTrack(const std::vector<float>& x, int rate, size_t onset, size_t end, double origin) {
    std::vector<Reading> readings;
    const double length = static_cast<double>(end - onset) / rate;
    const auto window = static_cast<size_t>(kWindow * rate);
    for (double t = 0.0; t + kWindow < length; t += kWindow) {
        const double inCycle = std::fmod(t - origin + 100.0 * kDuration, kDuration);
        if (inCycle < kReadFrom || inCycle > kReadTo) continue;
        const size_t from = onset + static_cast<size_t>(t * rate);
        // A window with a gap in it holds no frequency to read; the gap itself is the
        // dropout check's to judge.
        if (holdsSilence(x, from, std::min(from + window, end))) continue;
        const auto found = measure(x, rate, from, from + window);
        if (!found) continue;
        const double time = found->first - static_cast<double>(onset) / rate;
        const double scheduleTime = (found->second - kFrom) / kSlope;
        const int cycle = static_cast<int>(std::floor((time - origin - scheduleTime + kDuration / 2) / kDuration));
        readings.push_back({time, found->second, cycle, time - origin - cycle * kDuration - scheduleTime});
    }
    return readings;
}

// A stall of the whole machine, in seconds of the recording.
struct Stall {
    double from, to;
};

// The probe's stalls, moved from wall-clock time to the recording's time.
std::vector<Stall> readStalls(const char* path, double recordingStart) {
    std::vector<Stall> stalls;
    if (FILE* file = std::fopen(path, "r")) {
        double from, to;
        while (std::fscanf(file, "%lf %lf", &from, &to) == 2) stalls.push_back({from - recordingStart, to - recordingStart});
        std::fclose(file);
    }
    return stalls;
}

// A fault at [from, to) of the recording meets a stall of at least `lasting` seconds
// when the two lie within kStallReach of each other: the recorder's start and its own
// buffering put the recording's clock that far from the wall clock at most.
bool meetsStall(const std::vector<Stall>& stalls, double from, double to, double lasting = 0.0) {
    return std::any_of(stalls.begin(), stalls.end(), [&](const Stall& s) {
        return s.from - kStallReach < to && from < s.to + kStallReach && s.to - s.from >= lasting;
    });
}

// A run of exact zeros on both channels inside the tone, in seconds of the recording.
struct Silence {
    double from, to;
};

// Every run of exact zeros of `shortest` seconds or more on both channels inside [onset, end).
std::vector<Silence> findSilences(const std::vector<float>& left, const std::vector<float>& right, int rate,
                                  size_t onset, size_t end, double shortest) {
    const auto limit = static_cast<size_t>(shortest * rate);
    std::vector<Silence> silences;
    size_t run = 0;
    for (size_t i = onset; i <= end; ++i) {
        if (i < end && left[i] == 0.0f && right[i] == 0.0f) {
            ++run;
            continue;
        }
        if (run >= limit && run > 0) {
            silences.push_back({static_cast<double>(i - run) / rate, static_cast<double>(i) / rate});
        }
        run = 0;
    }
    return silences;
}

// Whether a stall of the machine explains a fault of `size` seconds of schedule at the
// recording's time `at`: one that meets it and lasted at least the fault less what the
// bound allows anyway. A worker whose processor the host takes away publishes nothing
// for that long, and the heard rate holds meanwhile.
bool stallExplains(const std::vector<Stall>& stalls, double at, double size) {
    return meetsStall(stalls, at, at, size - kMaxJump);
}

// What the track is judged against besides its readings.
struct TrackContext {
    double onset = 0.0;                // s of the recording at which the tone starts
    std::vector<Stall> stalls;         // the machine's stalls, in seconds of the recording
    // Where the lag may move (see kGapsMoveTheLag): each stretch between two of these
    // silences has a lag of its own. Empty where the lag stays put through a gap.
    std::vector<Silence> lagMovesAt;
};

// The track's checks: median error, strays from the median lag and jumps. A stray or a
// jump that a stall of the machine explains is reported, not judged. Returns the lag of
// the first stretch.
double checkTrack(Figures& figures, const std::vector<Reading>& readings, const TrackContext& context) {
    // Each reading's stretch: how many silences where the lag may move came before it;
    // and whether it comes while the lag settles after the latest of them.
    std::vector<size_t> stretchOf;
    std::vector<bool> settling;
    size_t stretches = 1;
    for (const Reading& r : readings) {
        const double at = context.onset + r.time;
        const auto before = std::count_if(context.lagMovesAt.begin(), context.lagMovesAt.end(),
                                          [&](const Silence& s) { return s.to <= at; });
        stretchOf.push_back(static_cast<size_t>(before));
        settling.push_back(before > 0 && at < context.lagMovesAt[static_cast<size_t>(before) - 1].to + kSettle);
        stretches = std::max(stretches, static_cast<size_t>(before) + 1);
    }
    std::vector<double> stretchLag(stretches, 0.0);
    std::vector<size_t> judged(stretches, 0);
    for (size_t k = 0; k < stretches; ++k) {
        std::vector<double> lags;
        for (size_t i = 0; i < readings.size(); ++i) {
            if (stretchOf[i] == k && !settling[i]) lags.push_back(readings[i].lag);
        }
        judged[k] = lags.size();
        stretchLag[k] = median(lags);
    }
    if (!context.lagMovesAt.empty()) {
        std::printf("     %zu silences where the lag may move; lag by stretch (ms):", context.lagMovesAt.size());
        for (size_t k = 0; k < stretches && k < 20; ++k) {
            if (judged[k] > 0) std::printf(" %.2f", stretchLag[k] * 1000.0);
        }
        std::printf("; %zu readings within %.0f ms after one are not judged\n",
                    static_cast<size_t>(std::count(settling.begin(), settling.end(), true)), kSettle * 1000.0);
    }
    // The first stretch that holds a judged reading gives the lag from the onset.
    size_t first = 0;
    while (first + 1 < stretches && judged[first] == 0) ++first;
    const double lag = stretchLag[first];

    std::vector<double> errors;
    double worstStray = 0.0, worstStrayAt = 0.0, worstExplained = 0.0, explainedAt = 0.0;
    for (size_t i = 0; i < readings.size(); ++i) {
        if (settling[i]) continue;
        const Reading& r = readings[i];
        const double stray = r.lag - stretchLag[stretchOf[i]];
        errors.push_back(std::fabs(stray) * kSlope);
        const bool explained = std::fabs(stray) > kMaxJump &&
                               stallExplains(context.stalls, context.onset + r.time, std::fabs(stray));
        double& worst = explained ? worstExplained : worstStray;
        if (std::fabs(stray) > std::fabs(worst)) {
            worst = stray;
            (explained ? explainedAt : worstStrayAt) = r.time;
        }
    }
    // A jump: how much further the schedule moved than the recording between two
    // readings up to three windows apart (a jump inside one window splits over two).
    double worstJump = 0.0, worstJumpAt = 0.0, worstJumpExplained = 0.0, jumpExplainedAt = 0.0;
    for (size_t i = 0; i < readings.size(); ++i) {
        for (size_t j = i + 1; j < readings.size() && j <= i + 3; ++j) {
            if (readings[j].cycle != readings[i].cycle || readings[j].time - readings[i].time > 4.5 * kWindow) break;
            if (stretchOf[j] != stretchOf[i]) break;  // the lag moved at a silence between them
            if (settling[i] || settling[j]) continue;
            const double jump = readings[i].lag - readings[j].lag;
            const bool explained =
                jump > kMaxJump && stallExplains(context.stalls, context.onset + readings[j].time, jump);
            if (explained && jump > worstJumpExplained) {
                worstJumpExplained = jump;
                jumpExplainedAt = readings[j].time;
            } else if (!explained && jump > worstJump) {
                worstJump = jump;
                worstJumpAt = readings[j].time;
            }
        }
    }
    figures.check(readings.size() >= 200, "%zu readings of %.0f ms", readings.size(), kWindow * 1000.0);
    figures.check(median(errors) <= kMaxMedianError, "median error %.2f Hz after the lag of %.2f ms (at most %.0f Hz)",
                  median(errors), lag * 1000.0, kMaxMedianError);
    if (worstExplained != 0.0) {
        std::printf("     a stray of %+.1f ms at %.2f s met a stall of the whole machine: reported, not judged\n",
                    worstExplained * 1000.0, explainedAt);
    }
    figures.check(std::fabs(worstStray) <= kMaxJump, "worst stray from the lag %+.1f ms at %.2f s (at most %.0f ms)",
                  worstStray * 1000.0, worstStrayAt, kMaxJump * 1000.0);
    if (worstJumpExplained != 0.0) {
        std::printf("     a jump of %.1f ms at %.2f s met a stall of the whole machine: reported, not judged\n",
                    worstJumpExplained * 1000.0, jumpExplainedAt);
    }
    figures.check(worstJump <= kMaxJump, "worst jump %.1f ms of schedule at %.2f s (at most %.0f ms)",
                  worstJump * 1000.0, worstJumpAt, kMaxJump * 1000.0);
    return lag;
}

// Runs of exact zeros on both channels inside [onset, end). Those that meet a stall of
// the machine are reported, not counted.
void checkDropouts(Figures& figures, const std::vector<float>& left, const std::vector<float>& right, int rate,
                   size_t onset, size_t end, bool judged, const std::vector<Stall>& stalls) {
    size_t dropouts = 0, excused = 0;
    double longest = 0.0, firstAt = -1.0;
    const double tone = static_cast<double>(onset) / rate;
    for (const Silence& s : findSilences(left, right, rate, onset, end, kMaxSilence)) {
        const bool machine = meetsStall(stalls, s.from, s.to);
        if (dropouts + excused < 20) {
            std::printf("     silence of %.2f ms at %.3f s%s\n", 1000.0 * (s.to - s.from), s.from - tone,
                        machine ? ", during a stall of the machine" : "");
        }
        if (machine) {
            ++excused;
        } else {
            ++dropouts;
            longest = std::max(longest, s.to - s.from);
            if (firstAt < 0) firstAt = s.from - tone;
        }
    }
    if (excused > 0) std::printf("     %zu silences met a stall of the whole machine: reported, not judged\n", excused);
    figures.checkGaps(dropouts == 0 || !judged, "%zu dropouts (silence of %.0f ms or more), the first at %.2f s; longest silence %.2f ms",
                  dropouts, kMaxSilence * 1000.0, firstAt, 1000.0 * longest);
}

// ---- the logarithmic sweep and the band steps --------------------------------------

constexpr double kLogFrom = 200.0, kLogTo = 12000.0, kLogDuration = 4.0;
// Read from 660 Hz (enough crossings in a window) to 11 kHz, away from the restart.
constexpr double kLogReadFrom = 1.2, kLogReadTo = 3.8;
// The relative error that the linear sweep's bound allows at its slope: 5 Hz at
// 2200 Hz/s is 2.3 ms of schedule; at ln(60)/4 s per second that is 0.24 %.
constexpr double kMaxMedianRelative = 0.0025;

// The schedule time at which the logarithmic sweep plays f.
double logScheduleTime(double f) { return kLogDuration * std::log(f / kLogFrom) / std::log(kLogTo / kLogFrom); }

int checkLogSweep(Figures& figures, const std::vector<float>& x, int rate, size_t onset, size_t end,
                  const std::vector<Stall>& stalls) {
    const double logSlope = std::log(kLogTo / kLogFrom) / kLogDuration;  // per second of schedule
    std::vector<Reading> readings;
    const double length = static_cast<double>(end - onset) / rate;
    const auto window = static_cast<size_t>(kWindow * rate);
    for (double t = 0.0; t + kWindow < length; t += kWindow) {
        const double inCycle = std::fmod(t, kLogDuration);
        if (inCycle < kLogReadFrom || inCycle > kLogReadTo) continue;
        const size_t from = onset + static_cast<size_t>(t * rate);
        if (holdsSilence(x, from, std::min(from + window, end))) continue;
        const auto found = measure(x, rate, from, from + window);
        if (!found || !(found->second > 0.0)) continue;
        const double time = found->first - static_cast<double>(onset) / rate;
        const double scheduleTime = logScheduleTime(found->second);
        const int cycle = static_cast<int>(std::floor((time - scheduleTime + kLogDuration / 2) / kLogDuration));
        readings.push_back({time, found->second, cycle, time - cycle * kLogDuration - scheduleTime});
    }
    std::vector<double> lags;
    for (const Reading& r : readings) lags.push_back(r.lag);
    const double lag = median(lags);
    std::vector<double> errors;
    double worstStray = 0.0, worstStrayAt = 0.0;
    int cycles = 0;
    for (const Reading& r : readings) {
        const double stray = r.lag - lag;
        errors.push_back(std::expm1(std::fabs(stray) * logSlope));
        const bool explained = std::fabs(stray) > kMaxJump && stallExplains(stalls, static_cast<double>(onset) / rate + r.time,
                                                                           std::fabs(stray));
        if (!explained && std::fabs(stray) > std::fabs(worstStray)) {
            worstStray = stray;
            worstStrayAt = r.time;
        }
        cycles = std::max(cycles, r.cycle + 1);
    }
    double worstJump = 0.0, worstJumpAt = 0.0;
    for (size_t i = 0; i + 1 < readings.size(); ++i) {
        for (size_t j = i + 1; j < readings.size() && j <= i + 3; ++j) {
            if (readings[j].cycle != readings[i].cycle || readings[j].time - readings[i].time > 4.5 * kWindow) break;
            const double jump = readings[i].lag - readings[j].lag;
            if (jump > worstJump && !stallExplains(stalls, static_cast<double>(onset) / rate + readings[j].time, jump)) {
                worstJump = jump;
                worstJumpAt = readings[j].time;
            }
        }
    }
    figures.check(readings.size() >= 200, "%zu readings of %.0f ms", readings.size(), kWindow * 1000.0);
    figures.check(median(errors) <= kMaxMedianRelative,
                  "median error %.4f %% of the frequency after the lag of %.2f ms (at most %.2f %%)",
                  median(errors) * 100.0, lag * 1000.0, kMaxMedianRelative * 100.0);
    figures.check(std::fabs(worstStray) <= kMaxJump, "worst stray from the lag %+.1f ms at %.2f s (at most %.0f ms)",
                  worstStray * 1000.0, worstStrayAt, kMaxJump * 1000.0);
    figures.check(worstJump <= kMaxJump, "worst jump %.1f ms of schedule at %.2f s (at most %.0f ms)",
                  worstJump * 1000.0, worstJumpAt, kMaxJump * 1000.0);
    figures.check(lag >= -0.002 && lag <= kMaxOnsetLag, "lag from the onset %.2f ms (0 to %.0f ms)", lag * 1000.0,
                  kMaxOnsetLag * 1000.0);
    figures.check(cycles >= 2, "%d cycles read (the sweep starts again after %.0f s)", cycles, kLogDuration);
    return 0;
}

constexpr double kBandStep = 0.25;        // s
constexpr int kBandFirst = 0, kBandCount = 8;  // third-octave bands 0 .. 7: 1000 .. 5011.9 Hz
constexpr double kMaxBandError = 0.001;   // relative, median over a plateau's readings
constexpr double kEdgeMargin = 0.015;     // s either side of a step's edge not judged

double bandMid(int k) { return 1000.0 * std::pow(10.0, k / 10.0); }

void checkBandSteps(Figures& figures, const std::vector<float>& x, int rate, size_t onset, size_t end) {
    struct BandReading {
        double time;
        int band;        // index into the pass, or -1 when the frequency is no band's
        double relative; // |f / mid - 1| for the nearest band
    };
    std::vector<BandReading> readings;
    const double length = static_cast<double>(end - onset) / rate;
    const auto window = static_cast<size_t>(kWindow * rate);
    for (double t = 0.0; t + kWindow < length; t += kWindow) {
        const size_t from = onset + static_cast<size_t>(t * rate);
        if (holdsSilence(x, from, std::min(from + window, end))) continue;
        const auto found = measure(x, rate, from, from + window);
        if (!found) continue;
        const double position = 10.0 * std::log10(found->second / 1000.0);
        const int k = static_cast<int>(std::lround(position));
        const double relative = std::fabs(found->second / bandMid(k) - 1.0);
        const int band = (k >= kBandFirst && k < kBandFirst + kBandCount && relative < 0.01) ? k - kBandFirst : -1;
        readings.push_back({found->first - static_cast<double>(onset) / rate, band, relative});
    }
    // The lag of the steps: where the band changes, against the step edges of the schedule.
    // A window across an edge reads no band; the edge lies between the last reading of
    // one band and the first of the next, when those are close.
    std::vector<double> edgeLags;
    const BandReading* previous = nullptr;
    for (const BandReading& r : readings) {
        if (r.band < 0) continue;
        if (previous && r.band != previous->band && r.time - previous->time < 4.5 * kWindow) {
            const double at = (r.time + previous->time) / 2.0;
            edgeLags.push_back(at - std::round(at / kBandStep) * kBandStep);
        }
        previous = &r;
    }
    const double lag = median(edgeLags);
    // Away from the edges, each reading must hold the band the schedule plays then, to
    // its exact mid-frequency.
    int judged = 0, wrongBand = 0;
    double worstAt = -1.0;
    std::vector<std::vector<double>> errors(kBandCount);
    int passes = 0;
    for (const BandReading& r : readings) {
        const double t = r.time - lag;
        const double intoStep = t - std::floor(t / kBandStep) * kBandStep;
        if (t < 0.0 || intoStep < kEdgeMargin || intoStep > kBandStep - kEdgeMargin) continue;
        const long step = static_cast<long>(std::floor(t / kBandStep));
        const int expected = static_cast<int>(step % kBandCount);
        ++judged;
        passes = std::max(passes, static_cast<int>(step / kBandCount) + 1);
        if (r.band != expected) {
            ++wrongBand;
            if (worstAt < 0) worstAt = r.time;
        } else {
            errors[static_cast<size_t>(expected)].push_back(r.relative);
        }
    }
    figures.check(judged >= 200, "%d readings of %.0f ms inside the steps", judged, kWindow * 1000.0);
    figures.check(edgeLags.size() >= 2 * kBandCount, "%zu step edges heard", edgeLags.size());
    figures.check(lag >= -0.002 && lag <= kMaxOnsetLag, "the steps' lag from the onset %.2f ms (0 to %.0f ms)",
                  lag * 1000.0, kMaxOnsetLag * 1000.0);
    figures.check(wrongBand == 0, "%d readings away from an edge in another band than the schedule's (first at %.2f s)",
                  wrongBand, worstAt);
    // Each band's plateau on its own: its median reading against its exact mid-frequency.
    double worstError = 0.0;
    int worstBand = 0;
    for (int k = 0; k < kBandCount; ++k) {
        const double e = errors[static_cast<size_t>(k)].empty() ? 1.0 : median(errors[static_cast<size_t>(k)]);
        if (e > worstError) {
            worstError = e;
            worstBand = k;
        }
    }
    figures.check(worstError <= kMaxBandError,
                  "worst plateau %.1f Hz: median error %.4f %% of its mid-frequency (at most %.2f %%)",
                  bandMid(kBandFirst + worstBand), worstError * 100.0, kMaxBandError * 100.0);
    figures.check(passes >= 2, "%d passes of the %d bands heard", passes, kBandCount);
}

std::atomic<bool> probeEnds{false};

// One probe thread: pinned to `cpu` where the system allows, it notes its late wake-ups.
void probeProcessor(FILE* file, std::mutex& fileLock, int cpu) {
#if defined(__linux__)
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
#else
    (void)cpu;
#endif
    using Clock = std::chrono::steady_clock;
    while (!probeEnds) {
        const auto before = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto after = Clock::now();
        const double late = std::chrono::duration<double>(after - before).count() - 0.001;
        if (late > kStall) {
            const double wall = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
            std::lock_guard<std::mutex> lock(fileLock);
            std::fprintf(file, "%.6f %.6f\n", wall - late - 0.001, wall);
            std::fflush(file);
        }
    }
}

// The stall probe: see the header.
int runProbe(const char* path) {
    FILE* file = std::fopen(path, "a");
    if (!file) {
        std::fprintf(stderr, "%s: cannot write\n", path);
        return 2;
    }
    std::signal(SIGINT, [](int) { probeEnds = true; });
    std::signal(SIGTERM, [](int) { probeEnds = true; });
    std::vector<int> cpus;
#if defined(__linux__)
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
        }
    }
#endif
    if (cpus.empty()) cpus.push_back(0);
    std::mutex fileLock;
    std::vector<std::thread> threads;
    for (int cpu : cpus) threads.emplace_back(probeProcessor, file, std::ref(fileLock), cpu);
    for (std::thread& thread : threads) thread.join();
    std::fclose(file);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "probe") == 0) return runProbe(argv[2]);
    const bool ownMode = argc >= 3 && (std::strcmp(argv[1], "log") == 0 || std::strcmp(argv[1], "bands") == 0);
    if ((argc != 3 && argc != 4 && argc != 6) || (std::strcmp(argv[1], "sweep") != 0 && std::strcmp(argv[1], "drift") != 0 &&
                      std::strcmp(argv[1], "resume") != 0 && !ownMode)) {
        std::fprintf(stderr, "usage: %s sweep|drift|resume|log|bands RECORDING.wav [HOST_SHARE [STALLS RECORDING_START]]\n"
                             "       %s probe STALLS\n", argv[0], argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const double hostShare = argc >= 4 ? std::atof(argv[3]) : 0.0;
    const std::vector<Stall> stalls = argc == 6 ? readStalls(argv[4], std::atof(argv[5])) : std::vector<Stall>{};
    for (const Stall& s : stalls) {
        std::printf("     the machine stalled for %.1f ms at %.3f s of the recording\n", 1000.0 * (s.to - s.from), s.from);
    }
    const bool dropoutsCount = hostShare < kMaxHostShare;
    if (!dropoutsCount) {
        std::printf("     the host took %.1f %% of the processor time: dropouts are reported, not judged\n", hostShare);
    }
    std::string error;
    const auto recording = quorvel::testsupport::readWav(argv[2], &error, quorvel::testsupport::DataSize::AsRecorded);
    if (!recording || recording->channels < 1 || recording->sampleRate <= 0) {
        std::fprintf(stderr, "%s: %s\n", argv[2], recording ? "no samples" : error.c_str());
        return 2;
    }
    const std::vector<float> left = recording->channel(0);
    const std::vector<float> right = recording->channel(recording->channels > 1 ? 1 : 0);
    const int rate = recording->sampleRate;

    // The tone: from the first sample that is not digital silence to the last.
    size_t onset = 0;
    while (onset < left.size() && left[onset] == 0.0f && right[onset] == 0.0f) ++onset;
    size_t end = left.size();
    while (end > onset && left[end - 1] == 0.0f && right[end - 1] == 0.0f) --end;
    if (end - onset < static_cast<size_t>(rate)) {
        std::printf("FAIL: the recording (%.2f s) holds no tone of a second or more\n", left.size() / double(rate));
        return 1;
    }
    std::printf("recording %.2f s at %d Hz, tone from %.3f s to %.3f s\n", left.size() / double(rate), rate,
                onset / double(rate), end / double(rate));

    TrackContext context;
    context.onset = static_cast<double>(onset) / rate;
    context.stalls = stalls;
    if (kGapsMoveTheLag) context.lagMovesAt = findSilences(left, right, rate, onset, end, kShortestSilence);

    Figures figures;
    if (mode == "log" || mode == "bands") {
        if (mode == "log") {
            checkLogSweep(figures, left, rate, onset, end, stalls);
        } else {
            checkBandSteps(figures, left, rate, onset, end);
        }
        checkDropouts(figures, left, right, rate, onset, end, dropoutsCount, stalls);
        return figures.status();
    }
    if (mode == "resume") {
        // Where in its cycle the sweep came back is not known in advance: the first
        // readings place it, and every reading must then agree with that placing.
        const size_t window = static_cast<size_t>(kWindow * rate);
        std::vector<double> origins;
        for (double t = 0.0; t + kWindow < 2.0 && onset + static_cast<size_t>((t + kWindow) * rate) < end; t += kWindow) {
            const size_t from = onset + static_cast<size_t>(t * rate);
            const auto found = measure(left, rate, from, from + window);
            if (found && found->second > 660.0 && found->second < 11000.0) {
                origins.push_back(found->first - onset / double(rate) - (found->second - kFrom) / kSlope);
            }
        }
        figures.check(origins.size() >= 20, "%zu readings place the sweep in its cycle", origins.size());
        if (origins.empty()) return 1;
        const double origin = std::fmod(median(origins) + 100.0 * kDuration, kDuration);
        std::printf("     the sweep's cycle starts %.3f s after the tone came back (mod %.0f s)\n", origin, kDuration);
        checkTrack(figures, readTrack(left, rate, onset, end, origin), context);
        checkDropouts(figures, left, right, rate, onset, end, dropoutsCount, stalls);
        return figures.status();
    }

    const std::vector<Reading> readings = readTrack(left, rate, onset, end, 0.0);
    const double lag = checkTrack(figures, readings, context);
    figures.check(lag >= -0.002 && lag <= kMaxOnsetLag, "lag from the onset %.2f ms (0 to %.0f ms)", lag * 1000.0,
                  kMaxOnsetLag * 1000.0);
    int cycles = 0;
    for (const Reading& r : readings) cycles = std::max(cycles, r.cycle + 1);
    figures.check(cycles >= 2, "%d cycles read (the sweep starts again after %.0f s)", cycles, kDuration);
    if (mode == "drift") {
        std::vector<double> first, last;
        for (const Reading& r : readings) {
            if (r.cycle == 0) first.push_back(r.lag);
            if (r.cycle == cycles - 1) last.push_back(r.lag);
        }
        std::printf("     lag by cycle (ms):");
        for (int c = 0; c < cycles; ++c) {
            std::vector<double> lags;
            for (const Reading& r : readings) {
                if (r.cycle == c) lags.push_back(r.lag);
            }
            std::printf(" %.2f", median(lags) * 1000.0);
        }
        std::printf("\n");
        const double change = median(last) - median(first);
        figures.check(std::fabs(change) <= kMaxLagChange,
                      "lag %.2f ms in the first cycle, %.2f ms in cycle %d: change %+.2f ms (at most %.0f ms)",
                      median(first) * 1000.0, median(last) * 1000.0, cycles, change * 1000.0, kMaxLagChange * 1000.0);
    }
    checkDropouts(figures, left, right, rate, onset, end, dropoutsCount, stalls);

    // The level over the second second: a full-scale sine on both channels.
    const size_t from = onset + rate, to = std::min(end, onset + 2 * size_t(rate));
    for (const auto* channel : {&left, &right}) {
        double sum = 0.0, peak = 0.0;
        for (size_t i = from; i < to; ++i) {
            sum += double((*channel)[i]) * (*channel)[i];
            peak = std::max(peak, std::fabs(double((*channel)[i])));
        }
        const double rms = std::sqrt(sum / double(to - from));
        figures.check(std::fabs(rms - std::sqrt(0.5)) <= 0.035 && peak >= 0.95 && peak <= 1.0,
                      "%s rms %.4f (expected 0.7071 +/- 0.035), peak %.4f (expected 0.95 .. 1)",
                      channel == &left ? "left " : "right", rms, peak);
    }
    return figures.status();
}
