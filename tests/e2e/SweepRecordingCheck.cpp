// Checks a recording of the program's default sweep: a 100 % sine whose frequency
// rises linearly from 1 Hz to 22000 Hz in 10 s and then starts again.
//
// Usage: quorvel_e2e_check RECORDING.wav [--no-gaps]
// Reads a 16-bit PCM or float WAV (any rate, one or two channels), finds the tone's onset,
// measures the frequency in short windows at fixed times after it (by interpolated
// rising zero crossings) and the level over one second, prints every figure and exits
// 0 when all lie within their tolerances, 1 when one does not, 2 when the file is bad.
// With --no-gaps the tone's first 10.5 s are searched for silences of 2 ms or more (runs
// of samples below 0.001: the full-scale sine, even at 1 Hz, stays below that for a
// fraction of a millisecond only). Every one is reported; the check fails when they add
// up to more than 2 % of the time, as a host API that underruns period after period
// makes them (MME's bursts left 25 ms of every 100), not at the odd late block of a
// loaded machine.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/WavReader.h"

namespace {

// Frequency from the rising zero crossings in [from, to), interpolated between samples.
double measureFrequency(const std::vector<double>& x, int rate, size_t from, size_t to) {
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = std::max<size_t>(from, 1); i < to && i < x.size(); ++i) {
        if (x[i - 1] < 0.0 && x[i] >= 0.0) {
            const double t = (i - 1) + (-x[i - 1]) / (x[i] - x[i - 1]);
            if (crossings == 0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) * static_cast<double>(rate) / (last - first);
}

constexpr double kFrom = 1.0, kTo = 22000.0, kDuration = 10.0;

double expectedFrequency(double t) {
    const double inSweep = std::fmod(t, kDuration);
    return kFrom + (kTo - kFrom) * inSweep / kDuration;
}

}  // namespace

int main(int argc, char** argv) {
    const bool checkGaps = argc == 3 && std::string(argv[2]) == "--no-gaps";
    if (argc != 2 && !checkGaps) {
        std::fprintf(stderr, "usage: %s RECORDING.wav [--no-gaps]\n", argv[0]);
        return 2;
    }
    std::string error;
    const auto recording = quorvel::testsupport::readWav(argv[1], &error, quorvel::testsupport::DataSize::AsRecorded);
    if (!recording || recording->channels < 1 || recording->sampleRate <= 0) {
        std::fprintf(stderr, "%s: %s\n", argv[1], recording ? "no samples" : error.c_str());
        return 2;
    }
    const auto asDouble = [](const std::vector<float>& samples) {
        return std::vector<double>(samples.begin(), samples.end());
    };
    const std::vector<double> left = asDouble(recording->channel(0));
    const std::vector<double> right = asDouble(recording->channel(recording->channels > 1 ? 1 : 0));
    const int rate = recording->sampleRate;

    size_t onset = 0;
    while (onset < left.size() && std::fabs(left[onset]) < 0.2) ++onset;
    if (onset == left.size()) {
        std::printf("FAIL: the recording (%.2f s) holds no tone\n", left.size() / double(rate));
        return 1;
    }
    std::printf("recording %.2f s at %d Hz, tone from %.3f s\n", left.size() / double(rate), rate,
                onset / double(rate));

    bool ok = true;
    // Up to 7 s the sine has at least three samples a period at 48 kHz; 10.5 s is after
    // the restart of the cyclic sweep.
    const double times[] = {0.5, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 10.5};
    const size_t halfWindow = static_cast<size_t>(0.005 * rate);
    for (double t : times) {
        const size_t centre = onset + static_cast<size_t>(t * rate);
        if (centre + halfWindow >= left.size()) {
            std::printf("FAIL: t=%.1f s lies beyond the recording\n", t);
            ok = false;
            continue;
        }
        const double measured = measureFrequency(left, rate, centre - halfWindow, centre + halfWindow);
        const double expected = expectedFrequency(t);
        // Room for a late block or two of the real-time path, which delays what follows.
        const double tolerance = 0.02 * expected + 40.0;
        const bool good = std::fabs(measured - expected) <= tolerance;
        ok = ok && good;
        std::printf("%s t=%4.1f s  frequency %8.1f Hz  expected %8.1f Hz (+/- %.0f)\n",
                    good ? "ok  " : "FAIL", t, measured, expected, tolerance);
    }

    // The level over the second second: a full-scale sine on both channels.
    const size_t from = onset + rate, to = std::min(left.size(), onset + 2 * size_t(rate));
    for (const auto* channel : {&left, &right}) {
        double sum = 0.0, peak = 0.0;
        for (size_t i = from; i < to; ++i) {
            sum += (*channel)[i] * (*channel)[i];
            peak = std::max(peak, std::fabs((*channel)[i]));
        }
        const double rms = std::sqrt(sum / double(to - from));
        const bool good = std::fabs(rms - std::sqrt(0.5)) <= 0.035 && peak >= 0.95 && peak <= 1.0;
        ok = ok && good;
        std::printf("%s %s rms %.4f (expected 0.7071 +/- 0.035), peak %.4f (expected 0.95 .. 1)\n",
                    good ? "ok  " : "FAIL", channel == &left ? "left " : "right", rms, peak);
    }
    if (checkGaps) {
        const size_t end = std::min(left.size(), onset + static_cast<size_t>(10.5 * rate));
        const size_t longest = static_cast<size_t>(0.002 * rate);
        size_t run = 0, gaps = 0, worst = 0, firstGap = 0, quiet = 0;
        for (size_t i = onset; i < end; ++i) {
            if (std::fabs(left[i]) < 0.001) {
                ++run;
                continue;
            }
            if (run >= longest) {
                if (gaps == 0) firstGap = i - run;
                ++gaps;
                quiet += run;
            }
            worst = std::max(worst, run);
            run = 0;
        }
        const double share = end > onset ? double(quiet) / double(end - onset) : 0.0;
        const bool good = share <= 0.02;
        ok = ok && good;
        if (gaps == 0)
            std::printf("ok   no gaps: the longest quiet run is %.2f ms\n", worst * 1000.0 / rate);
        else
            std::printf("%s %zu gaps of 2 ms or more (%.2f %% of the time, at most 2 %%), the first at %.3f s after "
                        "the onset, the longest %.1f ms\n",
                        good ? "ok  " : "FAIL", gaps, 100.0 * share, (firstGap - onset) / double(rate),
                        worst * 1000.0 / rate);
    }
    return ok ? 0 : 1;
}
