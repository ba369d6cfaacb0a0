// Writes a made-up recording of the program's default sweep (1 -> 22000 Hz in 10 s,
// cyclic, full-scale sine, 16-bit stereo at 48 kHz), as the sink's monitor would hold it:
// half a second of silence, then 16 s of tone 5 ms behind the schedule. Each kind plants
// one fault that quorvel_e2e_check must tell apart from the others.
//
// Usage: quorvel_e2e_fixture KIND OUT.wav
//   clean      the sweep as it should sound
//   staircase  the heard rate holds for 120 ms from 13 s of the tone, then jumps on: a
//              worker kept from the processor
//   gap        17 ms of digital silence at 12.5 s; the lag after it is the lag before
//   moved-gap  the same gap, after which the lag is 30 ms larger for 40 ms and then 8 ms
//              larger: a driver that plays on from where it stopped, and then drops part
//              of what it had queued
//   log-clean  instead, the logarithmic sweep of the log check (200 -> 12000 Hz in 4 s,
//              cyclic) as it should sound, 9 s of it
//   bands-clean   the third-octave steps of the bands check (1000 .. 5011.9 Hz, 250 ms
//              each, cyclic) as they should sound, 6 s of them
//   bands-nominal the same with the second band at its nominal label, 1250 Hz, instead of
//              its exact mid-frequency, 1258.9 Hz
//   bands-skip the same with one step of the second pass in the band after its own
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr double kLead = 0.5, kTone = 16.0, kLag = 0.005;
constexpr double kFrom = 1.0, kSlope = (22000.0 - 1.0) / 10.0, kDuration = 10.0;
constexpr double kGapAt = 12.5, kGap = 0.017, kGapMove = 0.008, kFirstMove = 0.030, kFirstMoveFor = 0.040;
constexpr double kHeldAt = 13.0, kHeld = 0.120;

}  // namespace

int main(int argc, char** argv) {
    const std::string kind = argc == 3 ? argv[1] : "";
    const bool log = kind == "log-clean";
    const bool bands = kind == "bands-clean" || kind == "bands-nominal" || kind == "bands-skip";
    if (kind != "clean" && kind != "staircase" && kind != "gap" && kind != "moved-gap" && !log && !bands) {
        std::fprintf(stderr, "usage: %s clean|staircase|gap|moved-gap|log-clean|bands-clean|bands-nominal|bands-skip OUT.wav\n",
                     argv[0]);
        return 2;
    }
    const double toneSeconds = log ? 9.0 : bands ? 6.0 : kTone;
    const auto frames = static_cast<size_t>((kLead + toneSeconds) * kRate);
    std::vector<int16_t> samples(2 * frames, 0);
    double phase = 0.0;  // in cycles
    for (size_t i = static_cast<size_t>(kLead * kRate); i < frames; ++i) {
        const double tone = static_cast<double>(i) / kRate - kLead;  // s of the tone
        double schedule = tone - kLag;                                 // s of schedule heard now
        if (kind == "moved-gap" && tone >= kGapAt) {
            schedule -= tone < kGapAt + kGap + kFirstMoveFor ? kFirstMove : kGapMove;
        }
        if (kind == "staircase" && tone >= kHeldAt && tone < kHeldAt + kHeld) schedule = kHeldAt - kLag;
        schedule = std::max(schedule, 0.0);
        double frequency = kFrom + kSlope * std::fmod(schedule, kDuration);
        if (log) frequency = 200.0 * std::pow(60.0, std::fmod(schedule, 4.0) / 4.0);
        if (bands) {
            const long step = static_cast<long>(std::floor(schedule / 0.25));
            int band = static_cast<int>(step % 8);
            if (kind == "bands-skip" && step == 8 + 3) band += 1;
            frequency = kind == "bands-nominal" && band == 1 ? 1250.0 : 1000.0 * std::pow(10.0, band / 10.0);
        }
        phase = std::fmod(phase + frequency / kRate, 1.0);
        const bool silent = (kind == "gap" || kind == "moved-gap") && tone >= kGapAt && tone < kGapAt + kGap;
        const auto value = static_cast<int16_t>(silent ? 0.0 : std::lround(32700.0 * std::sin(2.0 * std::numbers::pi * phase)));
        samples[2 * i] = samples[2 * i + 1] = value;
    }
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(argv[2], SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "%s: %s\n", argv[2], sf_strerror(nullptr));
        return 1;
    }
    const bool written = sf_writef_short(file, samples.data(), static_cast<sf_count_t>(frames)) ==
                         static_cast<sf_count_t>(frames);
    return sf_close(file) == 0 && written ? 0 : 1;
}
