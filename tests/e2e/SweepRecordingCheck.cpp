// Checks a recording of the program's default sweep: a 100 % sine whose frequency rises
// linearly from 1 Hz to 22000 Hz in 10 s and then starts again.
//
// Usage: quorvel_e2e_check MODE RECORDING.wav
//   sweep   the recording starts before the tone: the track follows the schedule, the
//           cycle starts again after 10 s, the level is full scale, nothing drops out
//   drift   as sweep, over several cycles, and the lag at the end is the lag at the start
//   resume  the recording starts while the sweep runs (after the sound came back): the
//           tone is there, it follows the schedule's slope, nothing drops out
// Reads a 16-bit PCM or float WAV (any rate, one or two channels), prints every figure
// and exits 0 when all lie within their bounds, 1 when one does not, 2 when the file or
// the arguments are bad.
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
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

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
    bool ok = true;
    void check(bool good, const char* format, auto... values) {
        ok = ok && good;
        std::printf("%s ", good ? "ok  " : "FAIL");
        std::printf(format, values...);
        std::printf("\n");
    }
};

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
        const auto found = measure(x, rate, from, from + window);
        if (!found) continue;
        const double time = found->first - static_cast<double>(onset) / rate;
        const double scheduleTime = (found->second - kFrom) / kSlope;
        const int cycle = static_cast<int>(std::floor((time - origin - scheduleTime + kDuration / 2) / kDuration));
        readings.push_back({time, found->second, cycle, time - origin - cycle * kDuration - scheduleTime});
    }
    return readings;
}

// The track's checks: median error, strays from the median lag and jumps.
double checkTrack(Figures& figures, const std::vector<Reading>& readings) {
    std::vector<double> lags;
    for (const Reading& r : readings) lags.push_back(r.lag);
    const double lag = median(lags);
    std::vector<double> errors;
    double worstStray = 0.0;
    double worstStrayAt = 0.0;
    for (const Reading& r : readings) {
        errors.push_back(std::fabs(r.lag - lag) * kSlope);
        if (std::fabs(r.lag - lag) > std::fabs(worstStray)) {
            worstStray = r.lag - lag;
            worstStrayAt = r.time;
        }
    }
    // A jump: how much further the schedule moved than the recording between two
    // readings up to three windows apart (a jump inside one window splits over two).
    double worstJump = 0.0;
    double worstJumpAt = 0.0;
    for (size_t i = 0; i < readings.size(); ++i) {
        for (size_t j = i + 1; j < readings.size() && j <= i + 3; ++j) {
            if (readings[j].cycle != readings[i].cycle || readings[j].time - readings[i].time > 4.5 * kWindow) break;
            const double jump = readings[i].lag - readings[j].lag;
            if (jump > worstJump) {
                worstJump = jump;
                worstJumpAt = readings[j].time;
            }
        }
    }
    figures.check(readings.size() >= 200, "%zu readings of %.0f ms", readings.size(), kWindow * 1000.0);
    figures.check(median(errors) <= kMaxMedianError, "median error %.2f Hz after the lag of %.2f ms (at most %.0f Hz)",
                  median(errors), lag * 1000.0, kMaxMedianError);
    figures.check(std::fabs(worstStray) <= kMaxJump, "worst stray from the lag %+.1f ms at %.2f s (at most %.0f ms)",
                  worstStray * 1000.0, worstStrayAt, kMaxJump * 1000.0);
    figures.check(worstJump <= kMaxJump, "worst jump %.1f ms of schedule at %.2f s (at most %.0f ms)",
                  worstJump * 1000.0, worstJumpAt, kMaxJump * 1000.0);
    return lag;
}

// Runs of exact zeros on both channels inside [onset, end).
void checkDropouts(Figures& figures, const std::vector<float>& left, const std::vector<float>& right, int rate,
                   size_t onset, size_t end) {
    const auto limit = static_cast<size_t>(kMaxSilence * rate);
    size_t run = 0, longest = 0, dropouts = 0;
    double firstAt = -1.0;
    for (size_t i = onset; i < end; ++i) {
        if (left[i] == 0.0f && right[i] == 0.0f) {
            if (++run == limit) {
                ++dropouts;
                if (firstAt < 0) firstAt = static_cast<double>(i + 1 - limit - onset) / rate;
            }
            longest = std::max(longest, run);
        } else {
            if (run >= limit && dropouts <= 20) {
                std::printf("     silence of %.2f ms at %.3f s\n", 1000.0 * run / rate, static_cast<double>(i - run - onset) / rate);
            }
            run = 0;
        }
    }
    figures.check(dropouts == 0, "%zu dropouts (silence of %.0f ms or more), the first at %.2f s; longest silence %.2f ms",
                  dropouts, kMaxSilence * 1000.0, firstAt, 1000.0 * static_cast<double>(longest) / rate);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "sweep") != 0 && std::strcmp(argv[1], "drift") != 0 &&
                      std::strcmp(argv[1], "resume") != 0)) {
        std::fprintf(stderr, "usage: %s sweep|drift|resume RECORDING.wav\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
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

    Figures figures;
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
        checkTrack(figures, readTrack(left, rate, onset, end, origin));
        checkDropouts(figures, left, right, rate, onset, end);
        return figures.ok ? 0 : 1;
    }

    const std::vector<Reading> readings = readTrack(left, rate, onset, end, 0.0);
    const double lag = checkTrack(figures, readings);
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
    checkDropouts(figures, left, right, rate, onset, end);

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
    return figures.ok ? 0 : 1;
}
