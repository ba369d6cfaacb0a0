/*
 * Reads recorded tones back from WAV files and turns them into figures: frequency, amplitude,
 * distortion, noise spectrum, sweep tracking and clicks. A recording goes through readWav and
 * channel into a vector of doubles, which the measuring functions take without changing it. Steady
 * tones are judged on a Kaiser-windowed spectrum, noise on an unwindowed one, and sweeps on the
 * phase of the analytic signal. No state is kept between calls, but FFTW's planner is shared by
 * the process and by default not thread-safe, so measurements that plan a transform must not
 * overlap on several threads.
 */
#include "bench/quality/QualityAnalysis.h"

#include <fftw3.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace quorvel::quality {

namespace {

constexpr double kPi = std::numbers::pi;

// Sums the power series of the Bessel function I0, each term being the last one times (x/2)^2 /
// k^2. For x = 2 the terms are 1, 1, 0.25, 0.0278 and so on, giving about 2.2796. All terms are
// positive, so nothing cancels, and the loop ends once a term is too small to change a double.
double besselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    const double q = x * x / 4.0;
    for (int k = 1; k < 500; ++k) {
        term *= q / (static_cast<double>(k) * k);
        sum += term;
        if (term < sum * 1e-18) break;
    }
    return sum;
}

std::vector<double> kaiser(std::size_t n, double beta) {
    std::vector<double> w(n);
    const double norm = besselI0(beta);
    for (std::size_t i = 0; i < n; ++i) {
        // Runs from -1 at the first sample to 1 at the last; a single sample gets 0 and so the
        // full weight 1.
        const double r = n > 1 ? 2.0 * static_cast<double>(i) / static_cast<double>(n - 1) - 1.0 : 0.0;
        // The max keeps rounding at the two ends from handing sqrt a negative number.
        w[i] = besselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
    }
    return w;
}

// |X[k]|^2 of the Kaiser-windowed signal, k = 0 .. N/2.
std::vector<double> windowedPower(const std::vector<double>& x) {
    const std::size_t n = x.size();
    const std::vector<double> w = kaiser(n, kKaiserBeta);
    double* in = fftw_alloc_real(n);
    fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
    // The length goes to FFTW as an int, so a signal must have fewer than 2^31 samples.
    // FFTW_ESTIMATE leaves the arrays alone; the measuring flags overwrite them, so the input must
    // stay filled after planning if the flag is ever changed.
    fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE);
    for (std::size_t i = 0; i < n; ++i) in[i] = x[i] * w[i];
    fftw_execute(plan);
    std::vector<double> p(n / 2 + 1);
    // Left unscaled: the callers use ratios of these powers or the position of their peak, where a
    // common factor drops out.
    for (std::size_t k = 0; k < p.size(); ++k) p[k] = out[k][0] * out[k][0] + out[k][1] * out[k][1];
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
    return p;
}

// Takes a power ratio, so 100 gives 20 dB. Zero, and the NaN of 0/0, give -400, which keeps the
// logarithm away from them.
double toDb(double ratio) { return ratio > 0.0 ? 10.0 * std::log10(ratio) : -400.0; }

// |sum w[n] x[n] exp(-2 pi i f n / fs)|^2, with the rotation renewed exactly every
// 4096 samples so that it does not drift.
double dtftPower(const std::vector<double>& wx, double sampleRate, double f) {
    const double cyclesPerSample = f / sampleRate;
    const std::complex<double> step = std::polar(1.0, -2.0 * kPi * cyclesPerSample);
    std::complex<double> acc{0.0, 0.0};
    std::complex<double> z{1.0, 0.0};
    for (std::size_t i = 0; i < wx.size(); ++i) {
        if (i % 4096 == 0) {
            // Whole turns are dropped before the multiplication by 2 pi, which keeps the angle
            // small and exact late in a long signal. For 1000 Hz at 48000 Hz, sample 4096 lies at
            // 85.333 turns, and 0.333 is used.
            const double turns = std::fmod(cyclesPerSample * static_cast<double>(i), 1.0);
            z = std::polar(1.0, -2.0 * kPi * turns);
        }
        acc += wx[i] * z;
        z *= step;
    }
    return std::norm(acc);
}

// Takes a copy because nth_element reorders it. With an even count the upper of the two middle
// values is returned: 3 for {1, 2, 3, 4}.
double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    const std::size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + mid, v.end());
    return v[mid];
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    // For q = 0.99 and 150 values this is index 148; the min keeps q = 1 on the last element.
    const std::size_t at = std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + at, v.end());
    return v[at];
}

}  // namespace

bool readWav(const std::string& path, WavData& wav, std::string& error) {
    wav = WavData{};
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        // With a null handle libsndfile reports the error of the failed open.
        error = path + ": " + sf_strerror(nullptr);
        return false;
    }
    wav.sampleRate = info.samplerate;
    wav.channels = info.channels;
    // PCM reads as value / 2^(bits-1).
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    wav.samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t got = info.frames > 0 ? sf_readf_float(file, wav.samples.data(), info.frames) : 0;
    sf_close(file);
    // The header's frame count sized the buffer; this cuts it to the frames really read, so a
    // truncated file leaves no run of zeros that would pass for silence. Such a file still counts
    // as a success.
    wav.samples.resize(static_cast<std::size_t>(got) * static_cast<std::size_t>(info.channels));
    return true;
}

std::vector<double> channel(const WavData& wav, int index, std::size_t first, std::size_t count) {
    std::vector<double> x;
    const std::size_t frames = wav.frames();
    if (index < 0 || index >= wav.channels || first >= frames) return x;
    // `first` is below `frames` here, so the subtraction cannot wrap, and a huge `count` means the
    // rest of the file.
    const std::size_t n = std::min(count, frames - first);
    x.resize(n);
    // Samples are interleaved: frame 10 of channel 1 in a stereo file is samples[21].
    for (std::size_t i = 0; i < n; ++i) x[i] = wav.samples[(first + i) * wav.channels + index];
    return x;
}

bool loadChannel(const std::string& path, std::vector<double>& x, std::size_t first, std::size_t count, int& errors) {
    WavData wav;
    std::string error;
    if (!readWav(path, wav, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        ++errors;
        return false;
    }
    x = channel(wav, 0, first, count);
    // Compares with what the file can give, not with `count`. A file that ends early still returns
    // true with fewer samples, or none, so a caller that needs the full length must check
    // x.size().
    return x.size() == std::min(count, wav.frames() > first ? wav.frames() - first : 0);
}

// Finds the strongest bin near the guess, then narrows in on the peak of the continuous spectrum
// between the bins by golden-section search. The guess has to be good to about 5 percent or ten
// bins, whichever is wider; a stronger component inside that range would be taken instead. Fewer
// than 16 samples give 0.
double measureFrequency(const std::vector<double>& x, double sampleRate, double guessHz) {
    const std::size_t n = x.size();
    if (n < 16) return 0.0;
    const std::vector<double> p = windowedPower(x);
    const double binHz = sampleRate / static_cast<double>(n);
    const double reach = std::max(10.0 * binHz, 0.05 * guessHz);
    // Never bin 0, so a DC offset cannot win. With 1 Hz bins and a guess of 1000 Hz the search
    // covers bins 950 to 1051.
    const long lo = std::max(1L, static_cast<long>((guessHz - reach) / binHz));
    const long hi = std::min(static_cast<long>(p.size()) - 1, static_cast<long>((guessHz + reach) / binHz) + 1);
    long best = lo;
    for (long k = lo; k <= hi; ++k)
        if (p[k] > p[best]) best = k;

    const std::vector<double> w = kaiser(n, kKaiserBeta);
    std::vector<double> wx(n);
    for (std::size_t i = 0; i < n; ++i) wx[i] = w[i] * x[i];
    // Two bins either side bracket the true peak, which lies within about half a bin of the
    // strongest one.
    double a = (static_cast<double>(best) - 2.0) * binHz;
    double b = (static_cast<double>(best) + 2.0) * binHz;
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    double c = b - g * (b - a);
    double d = a + g * (b - a);
    double pc = dtftPower(wx, sampleRate, c);
    double pd = dtftPower(wx, sampleRate, d);
    // Each pass keeps 0.618 of the bracket, so shrinking it from 4 bins to 1e-7 bins takes 37
    // passes, each with one run over the whole signal.
    while (b - a > 1e-7 * binHz) {
        if (pc > pd) {
            // The peak lies left of d. By the golden ratio the old c falls exactly where the new d
            // belongs, so its power is reused and just one new point is computed; the other branch
            // mirrors this.
            b = d;
            d = c;
            pd = pc;
            c = b - g * (b - a);
            pc = dtftPower(wx, sampleRate, c);
        } else {
            a = c;
            c = d;
            pc = pd;
            d = a + g * (b - a);
            pd = dtftPower(wx, sampleRate, d);
        }
    }
    return 0.5 * (a + b);
}

double toneAmplitude(const std::vector<double>& x, double sampleRate, double f) {
    const std::vector<double> w = kaiser(x.size(), kKaiserBeta);
    std::vector<double> wx(x.size());
    double gain = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        wx[i] = w[i] * x[i];
        gain += w[i];
    }
    // A sine of amplitude A splits between +f and -f, so its windowed sum has magnitude A/2 times
    // the window's sum; 0.8 shows up as 0.4 times `gain` and is doubled back. This needs f far
    // enough from 0 and from half the sample rate for the two halves not to overlap.
    return gain > 0.0 ? 2.0 * std::sqrt(dtftPower(wx, sampleRate, f)) / gain : 0.0;
}

double awayFromHarmonicsDb(const std::vector<double>& x, double sampleRate, double f0) {
    const std::vector<double> p = windowedPower(x);
    // Equals the number of periods of f0 in the signal. It must exceed twice kGuardBins, or every
    // bin counts as near a harmonic and the result is -400 dB whatever the signal holds.
    const double binsPerHarmonic = f0 * static_cast<double>(x.size()) / sampleRate;
    double fundamental = 0.0;
    double away = 0.0;
    for (std::size_t k = 0; k < p.size(); ++k) {
        // Bins near DC get h = 0 and those near higher harmonics h = 2 and up; both stay out of
        // either sum, so only what lies between the harmonics, such as aliasing and noise, is set
        // against the fundamental.
        const double h = std::round(static_cast<double>(k) / binsPerHarmonic);
        const bool near = std::fabs(static_cast<double>(k) - h * binsPerHarmonic) <= kGuardBins;
        if (near && h == 1.0) fundamental += p[k];
        else if (!near) away += p[k];
    }
    return toDb(away / fundamental);
}

double thdPlusNoiseDb(const std::vector<double>& x, double sampleRate, double f0) {
    const std::vector<double> p = windowedPower(x);
    const double center = f0 * static_cast<double>(x.size()) / sampleRate;
    double fundamental = 0.0;
    double rest = 0.0;
    for (std::size_t k = 0; k < p.size(); ++k) {
        const double kd = static_cast<double>(k);
        if (std::fabs(kd - center) <= kGuardBins) fundamental += p[k];
        else if (kd > kGuardBins) rest += p[k];
    }
    return toDb(rest / fundamental);
}

std::vector<double> bandLevelsDb(const std::vector<double>& x, int bands) {
    const std::size_t n = x.size();
    std::vector<double> levels(bands, 0.0);
    // Too short a signal returns zeros, which read the same as a perfectly flat spectrum.
    if (n < 2 || bands <= 0) return levels;
    double* in = fftw_alloc_real(n);
    fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE);
    std::copy(x.begin(), x.end(), in);
    fftw_execute(plan);
    const std::size_t bins = n / 2;  // bins 1 .. n/2
    std::vector<int> counts(bands, 0);
    for (std::size_t k = 1; k <= bins; ++k) {
        // With 512 bins and 8 bands, bins 1 to 64 fall in band 0, bin 65 in band 1 and bin 512 in
        // band 7. DC is left out.
        const int band = std::min(bands - 1, static_cast<int>((k - 1) * bands / bins));
        levels[band] += out[k][0] * out[k][0] + out[k][1] * out[k][1];
        ++counts[band];
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
    double mean = 0.0;
    for (int b = 0; b < bands; ++b) {
        // The max covers bands without a bin, which occur when there are more bands than bins.
        levels[b] /= std::max(1, counts[b]);
        mean += levels[b] / bands;
    }
    // Levels are relative to the mean band power, so white noise gives values near 0 dB at any
    // loudness.
    for (double& l : levels) l = toDb(l / mean);
    return levels;
}

BandSlope thirdOctaveSlope(const std::vector<double>& x, double sampleRate, double slopeDbPerOctave,
                           double fromHz, double toHz) {
    BandSlope result;
    const std::size_t n = x.size();
    if (n < 16 || !(sampleRate > 0.0)) return result;
    double* in = fftw_alloc_real(n);
    fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE);
    // No window: every bin is its own degree of freedom, which keeps the scatter of the
    // low bands' estimates as small as the length allows. The leakage of the rectangular
    // window from the low frequencies into a band lies near 1 / (pi^2 f_low T) of the band's
    // own power for brown noise: below 0.01 dB for a minute's render.
    std::copy(x.begin(), x.end(), in);
    fftw_execute(plan);
    // Bands k = round(10 log10(f / 1000)) for the first and last frequency.
    const int first = static_cast<int>(std::lround(10.0 * std::log10(fromHz / 1000.0)));
    const int last = static_cast<int>(std::lround(10.0 * std::log10(toHz / 1000.0)));
    const double binHz = sampleRate / static_cast<double>(n);
    // Density exponent: P(f) ~ f^-alpha, alpha = slope / (10 log10 2).
    const double alpha = -slopeDbPerOctave / (10.0 * std::log10(2.0));
    auto idealIntegral = [alpha](double lo, double hi) {
        // At alpha = 1 the general formula would divide zero by zero; the integral of 1/f is the
        // logarithm.
        if (std::fabs(alpha - 1.0) < 1e-12) return std::log(hi / lo);
        return (std::pow(hi, 1.0 - alpha) - std::pow(lo, 1.0 - alpha)) / (1.0 - alpha);
    };
    std::vector<double> ratios;
    for (int k = first; k <= last; ++k) {
        const double mid = 1000.0 * std::pow(10.0, k / 10.0);
        const double lo = mid * std::pow(10.0, -0.05);
        const double hi = mid * std::pow(10.0, 0.05);
        // Bins whose centre lies in [lo, hi), and the ideal over exactly those bins' span.
        const std::size_t b0 = static_cast<std::size_t>(std::ceil(lo / binHz));
        // With 1 Hz bins the 1000 Hz band spans 891.25 to 1122.02 Hz, so bins 892 to 1122 are
        // summed and the ideal is integrated from 891.5 to 1122.5 Hz. The min stops at half the
        // sample rate.
        const std::size_t b1 = std::min(n / 2, static_cast<std::size_t>(std::ceil(hi / binHz)) - 1);
        // Bands that would need bin 0, hold no bin or lie above half the sample rate are skipped,
        // so midHz may have fewer entries than the range suggests. Its entries pair up with those
        // of deviationDb.
        if (b0 < 1 || b1 < b0) continue;
        double power = 0.0;
        for (std::size_t b = b0; b <= b1; ++b) power += out[b][0] * out[b][0] + out[b][1] * out[b][1];
        const double ideal = idealIntegral((static_cast<double>(b0) - 0.5) * binHz, (static_cast<double>(b1) + 0.5) * binHz);
        result.midHz.push_back(mid);
        ratios.push_back(toDb(power / ideal));
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
    if (ratios.empty()) return result;
    double level = 0.0;
    // Taking off the mean in dB removes the recording's loudness and the transform's scale,
    // leaving just the departure from the ideal slope.
    for (double r : ratios) level += r / static_cast<double>(ratios.size());
    for (double r : ratios) {
        result.deviationDb.push_back(r - level);
        result.worstDb = std::max(result.worstDb, std::fabs(r - level));
    }
    return result;
}

double mean(const std::vector<double>& x) {
    double sum = 0.0;
    for (double v : x) sum += v;
    return x.empty() ? 0.0 : sum / static_cast<double>(x.size());
}

double rms(const std::vector<double>& x) {
    double sum = 0.0;
    for (double v : x) sum += v * v;
    return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

namespace {

// The analytic signal of x (x plus i times its Hilbert transform), by FFT.
std::vector<std::complex<double>> analytic(const std::vector<double>& x) {
    const std::size_t n = x.size();
    std::vector<std::complex<double>> z(n);
    if (n == 0) return z;
    fftw_complex* buf = fftw_alloc_complex(n);
    fftw_plan fwd = fftw_plan_dft_1d(static_cast<int>(n), buf, buf, FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_plan inv = fftw_plan_dft_1d(static_cast<int>(n), buf, buf, FFTW_BACKWARD, FFTW_ESTIMATE);
    for (std::size_t i = 0; i < n; ++i) {
        buf[i][0] = x[i];
        buf[i][1] = 0.0;
    }
    fftw_execute(fwd);
    // Keep DC (and Nyquist), double the positive side, drop the negative.
    for (std::size_t k = 1; k < n; ++k) {
        // For n = 8, bins 1 to 3 are doubled, bin 4 is kept and bins 5 to 7 are cleared. An odd n
        // has no middle bin to keep.
        const double scale = (2 * k < n) ? 2.0 : (2 * k == n ? 1.0 : 0.0);
        buf[k][0] *= scale;
        buf[k][1] *= scale;
    }
    fftw_execute(inv);
    // FFTW's forward and backward pair multiplies by n, which is divided out here.
    for (std::size_t i = 0; i < n; ++i) z[i] = {buf[i][0] / static_cast<double>(n), buf[i][1] / static_cast<double>(n)};
    fftw_destroy_plan(fwd);
    fftw_destroy_plan(inv);
    fftw_free(buf);
    return z;
}

}  // namespace

std::vector<double> envelope(const std::vector<double>& x) {
    const std::vector<std::complex<double>> z = analytic(x);
    std::vector<double> e(z.size());
    // The magnitude is the momentary amplitude, a constant A for a steady sine; near the ends of a
    // recording that cuts a period short it ripples.
    for (std::size_t i = 0; i < z.size(); ++i) e[i] = std::abs(z[i]);
    return e;
}

// Averages the phase advance over `span` steps. Entry i covers samples i to i + span, so it
// belongs to the time of sample i + span/2, an offset the callers add. The result has n - span
// entries, or none if the signal is too short or span is below 1.
std::vector<double> instantaneousFrequency(const std::vector<double>& x, double sampleRate, int span) {
    const std::size_t n = x.size();
    std::vector<double> f;
    if (n < static_cast<std::size_t>(span) + 2 || span < 1) return f;
    const std::vector<std::complex<double>> z = analytic(x);
    std::vector<double> dphi(n - 1);
    // The angle of the product is the advance from one sample to the next, already within half a
    // turn, so no unwrapping is needed.
    for (std::size_t i = 0; i + 1 < n; ++i) dphi[i] = std::arg(z[i + 1] * std::conj(z[i]));

    const double toHz = sampleRate / (2.0 * kPi * span);
    f.resize(dphi.size() - span + 1);
    double sum = 0.0;
    for (int i = 0; i < span; ++i) sum += dphi[i];
    for (std::size_t i = 0; i < f.size(); ++i) {
        f[i] = sum * toHz;
        // A running sum, so the cost does not grow with `span`; the check stops it after the last
        // window.
        if (i + span < dphi.size()) sum += dphi[i + span] - dphi[i];
    }
    return f;
}

namespace {

// A copy of a sweep's recording with both ends tapered over 0.8 of the `from` seconds
// left out of the measurement, so that their cut does not ripple through the analytic signal.
std::vector<double> taperedEnds(const std::vector<double>& x, double sampleRate, double from) {
    std::vector<double> y = x;
    // With `from` = 0.5 s at 48000 Hz, 19200 samples are tapered at each end. The tail's length
    // also follows `from`, so the recording must run at least 0.8 * `from` past the end of the
    // measured range. The min keeps the two tapers from overlapping.
    const std::size_t taper = std::min(y.size() / 2, static_cast<std::size_t>(std::max(0.0, from) * sampleRate * 0.8));
    for (std::size_t i = 0; i < taper; ++i) {
        const double w = 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(taper));
        y[i] *= w;
        y[y.size() - 1 - i] *= w;
    }
    return y;
}

}  // namespace

// Separates a constant delay from real tracking error: the median error becomes the lag, and the
// rest is judged around it. This suits a linear sweep, where a fixed delay shifts the frequency by
// a fixed amount.
SweepFigures measureSweep(const std::vector<double>& x, double sampleRate,
                          const std::function<double(double)>& rateAt, double slopeHzPerSecond,
                          double from, double to, int blockFrames) {
    // The error is read over 10 ms; the staircase, which repeats every block, over
    // 64 samples and then averaged block over block. The recording's ends are tapered
    // (outside [from, to]) so that their cut does not ripple through the analytic signal.
    constexpr int kErrorSpan = 480;
    constexpr int kFoldSpan = 64;
    SweepFigures out;
    const std::vector<double> y = taperedEnds(x, sampleRate, from);
    auto errors = [&](int span, std::vector<double>& err, std::vector<std::size_t>& at) {
        const std::vector<double> f = instantaneousFrequency(y, sampleRate, span);
        for (std::size_t i = 0; i < f.size(); ++i) {
            const double t = (static_cast<double>(i) + span / 2.0) / sampleRate;
            if (t < from || t > to) continue;
            err.push_back(f[i] - rateAt(t));
            at.push_back(i + span / 2);
        }
    };
    std::vector<double> err;
    std::vector<std::size_t> at;
    errors(kErrorSpan, err, at);
    if (err.empty()) return out;
    const double offset = median(err);
    // A late output on a rising sweep reads low: -10 Hz at 1000 Hz per second is a lag of 0.01 s.
    out.lagSeconds = slopeHzPerSecond != 0.0 ? -offset / slopeHzPerSecond : 0.0;
    std::vector<double> residual(err.size());
    for (std::size_t i = 0; i < err.size(); ++i) residual[i] = std::fabs(err[i] - offset);
    out.medianErrorHz = median(residual);
    out.p99ErrorHz = percentile(residual, 0.99);

    err.clear();
    at.clear();
    errors(kFoldSpan, err, at);
    std::vector<double> fold(blockFrames > 0 ? blockFrames : 1, 0.0);
    std::vector<int> foldCount(fold.size(), 0);
    for (std::size_t i = 0; i < err.size(); ++i) {
        // Errors that repeat with the block add up in the same slot while others average out; with
        // 512 frames, sample 1056 goes to slot 32. Where the blocks begin in the recording does
        // not matter, since that only rotates the slots.
        const std::size_t slot = at[i] % fold.size();
        fold[slot] += err[i] - offset;
        ++foldCount[slot];
    }
    double lo = 0.0;
    double hi = 0.0;
    bool first = true;
    for (std::size_t s = 0; s < fold.size(); ++s) {
        if (foldCount[s] == 0) continue;
        const double m = fold[s] / foldCount[s];
        if (first || m < lo) lo = m;
        if (first || m > hi) hi = m;
        first = false;
    }
    // The spread between the slots' averages, in which any constant offset cancels. A rate held
    // through 512-frame blocks on a sweep of 1000 Hz per second at 48000 Hz would step by 10.67
    // Hz.
    out.staircaseHz = hi - lo;
    return out;
}

// The counterpart of measureSweep for exponential sweeps: there a fixed delay is a fixed ratio, so
// errors are taken between logarithms and `logSlopePerSecond` is in natural-log units, 0.693 for
// an octave per second.
LogSweepFigures measureLogSweep(const std::vector<double>& x, double sampleRate,
                                const std::function<double(double)>& rateAt, double logSlopePerSecond,
                                double from, double to) {
    constexpr int kErrorSpan = 480;
    LogSweepFigures out;
    const std::vector<double> y = taperedEnds(x, sampleRate, from);
    const std::vector<double> f = instantaneousFrequency(y, sampleRate, kErrorSpan);
    std::vector<double> err;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const double t = (static_cast<double>(i) + kErrorSpan / 2.0) / sampleRate;
        // Noise can turn the phase backwards; such readings have no logarithm and are dropped.
        if (t < from || t > to || !(f[i] > 0.0)) continue;
        err.push_back(std::log(f[i]) - std::log(rateAt(t)));
    }
    if (err.empty()) return out;
    const double offset = median(err);
    out.lagSeconds = logSlopePerSecond != 0.0 ? -offset / logSlopePerSecond : 0.0;
    std::vector<double> residual(err.size());
    // Turns a log difference back into a relative one: 0.01 becomes 0.01005, or about 1 percent.
    for (std::size_t i = 0; i < err.size(); ++i) residual[i] = std::expm1(std::fabs(err[i] - offset));
    out.medianRelative = median(residual);
    out.p99Relative = percentile(residual, 0.99);
    return out;
}

double maxJump(const std::vector<double>& x, std::size_t first, std::size_t last) {
    double m = 0.0;
    // Keeps x[i + 1] inside the signal. `last` is the final sample compared, so 10 and 12 check
    // the steps 10 to 11 and 11 to 12.
    last = std::min(last, x.size() > 0 ? x.size() - 1 : 0);
    for (std::size_t i = first; i < last; ++i) m = std::max(m, std::fabs(x[i + 1] - x[i]));
    return m;
}

double peakAbs(const std::vector<double>& x) {
    double m = 0.0;
    // A NaN loses the comparison and leaves m as it was, so a peak alone does not show that a
    // signal is valid; allFinite does that check.
    for (double v : x) m = std::max(m, std::fabs(v));
    return m;
}

// An empty signal gives true, so it says nothing about whether samples were loaded.
bool allFinite(const std::vector<double>& x) {
    return std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace quorvel::quality
