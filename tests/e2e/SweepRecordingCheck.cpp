// Checks a recording of the program's default sweep: a 100 % sine whose frequency
// rises linearly from 1 Hz to 22000 Hz in 10 s and then starts again.
//
// Usage: quorvel_e2e_check RECORDING.wav
// Reads 16-bit PCM WAV (any rate, one or two channels), finds the tone's onset,
// measures the frequency in short windows at fixed times after it (by interpolated
// rising zero crossings) and the level over one second, prints every figure and exits
// 0 when all lie within their tolerances, 1 when one does not, 2 when the file is bad.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Recording {
    int rate = 0;
    int channels = 0;
    std::vector<std::vector<double>> samples;  // per channel, full scale = 1
};

std::uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::optional<Recording> readWav(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    Recording recording;
    int bits = 0;
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const unsigned char* chunk = bytes.data() + pos;
        std::uint64_t size = le32(chunk + 4);
        const size_t body = pos + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && body + 16 <= bytes.size()) {
            if (le16(bytes.data() + body) != 1) return std::nullopt;  // PCM only
            recording.channels = le16(bytes.data() + body + 2);
            recording.rate = static_cast<int>(le32(bytes.data() + body + 4));
            bits = le16(bytes.data() + body + 14);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A recorder stopped early may leave the size unset: take what is there.
            if (size == 0 || body + size > bytes.size()) size = bytes.size() - body;
            if (bits != 16 || recording.channels < 1 || recording.rate <= 0) return std::nullopt;
            const size_t frames = size / (2 * recording.channels);
            recording.samples.assign(recording.channels, std::vector<double>(frames));
            for (size_t f = 0; f < frames; ++f)
                for (int c = 0; c < recording.channels; ++c) {
                    const auto v = static_cast<std::int16_t>(le16(bytes.data() + body + 2 * (f * recording.channels + c)));
                    recording.samples[c][f] = v / 32768.0;
                }
            return recording;
        }
        pos = body + size + (size & 1);
    }
    return std::nullopt;
}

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
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RECORDING.wav\n", argv[0]);
        return 2;
    }
    const auto recording = readWav(argv[1]);
    if (!recording) {
        std::fprintf(stderr, "%s: not a 16-bit PCM WAV file\n", argv[1]);
        return 2;
    }
    const auto& left = recording->samples[0];
    const auto& right = recording->samples[recording->channels > 1 ? 1 : 0];
    const int rate = recording->rate;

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
    return ok ? 0 : 1;
}
