#include "WavetableBank.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <map>
#include <utility>
#include <exception>
#include <numbers>
#include <system_error>
#include <thread>

namespace quorvel::engine {

namespace {

constexpr double kPi = std::numbers::pi;
// Kaiser window shape of the interpolator: about 140 dB of stopband for 20 taps over
// a transition from a quarter to three quarters of the table rate.
constexpr double kKaiserBeta = 14.9;
// Share of each level's span (from its top) over which the next level fades in.
constexpr double kCrossfadeShare = 0.5;
// Smallest table: even a lone sine is read at 64 samples per period or more.
constexpr int kMinTableSize = 64;
// Table samples per period for each harmonic held, at least.
constexpr int kOversampling = 4;

double besselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    const double q = x * x / 4.0;
    for (int k = 1; k < 200; ++k) {
        term *= q / (static_cast<double>(k) * k);
        sum += term;
        if (term < sum * 1e-18) break;
    }
    return sum;
}

// The interpolator's continuous kernel at offset t (in table samples).
double kernel(double t) {
    const double half = WavetableBank::kTaps / 2.0;
    if (std::fabs(t) >= half) return 0.0;
    const double sinc = t == 0.0 ? 1.0 : std::sin(kPi * t) / (kPi * t);
    const double r = t / half;
    return sinc * besselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) / besselI0(kKaiserBeta);
}

int tableSize(int harmonics) {
    int n = kMinTableSize;
    while (n < kOversampling * harmonics) n *= 2;
    return n;
}

// In-place inverse DFT (no scaling) of a power-of-two length; twiddles holds
// exp(2 pi i k / maxSize) for k < maxSize / 2.
void inverseFft(std::vector<std::complex<double>>& a, const std::vector<std::complex<double>>& twiddles,
                int maxSize) {
    const int n = static_cast<int>(a.size());
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    std::vector<std::complex<double>> stage(static_cast<std::size_t>(n) / 2);
    for (int len = 2; len <= n; len <<= 1) {
        // This stage's twiddles, contiguous, so that the butterflies read them in order.
        const int stride = maxSize / len;
        const int halfLen = len / 2;
        for (int k = 0; k < halfLen; ++k) stage[k] = twiddles[static_cast<std::size_t>(k) * stride];
        for (int i = 0; i < n; i += len) {
            std::complex<double>* lo = &a[i];
            std::complex<double>* hi = &a[i + halfLen];
            for (int k = 0; k < halfLen; ++k) {
                // Written out: std::complex's operator* checks for infinities on every call.
                const double wr = stage[k].real();
                const double wi = stage[k].imag();
                const double br = hi[k].real();
                const double bi = hi[k].imag();
                const double vr = br * wr - bi * wi;
                const double vi = br * wi + bi * wr;
                const double ur = lo[k].real();
                const double ui = lo[k].imag();
                lo[k] = {ur + vr, ui + vi};
                hi[k] = {ur - vr, ui - vi};
            }
        }
    }
}

// Fourier coefficient of harmonic k (k >= 1) of each ideal shape, for the shapes'
// own phase convention (phase 0 where the naive shape starts its period):
// value(p) = sum over k of sinCoef * sin(2 pi k p) + cosCoef * cos(2 pi k p).
void harmonic(WaveShape shape, int k, double& sinCoef, double& cosCoef) {
    sinCoef = 0.0;
    cosCoef = 0.0;
    switch (shape) {
    case WaveShape::Square:  // +1 on the first half period, -1 on the second
        if (k % 2 == 1) sinCoef = 4.0 / (kPi * k);
        break;
    case WaveShape::Sawtooth:  // rises from -1 to +1 over the period
        sinCoef = -2.0 / (kPi * k);
        break;
    case WaveShape::Triangle:  // -1 at phase 0, +1 at phase 1/2
        if (k % 2 == 1) cosCoef = -8.0 / (kPi * kPi * k * k);
        break;
    }
}

}  // namespace

double WavetableBank::peakScale(WaveShape shape) noexcept {
    switch (shape) {
    case WaveShape::Square:
        // The partial sums of the square peak highest with the fundamental alone,
        // at 4 / pi; this scale makes the square's fundamental 1.0, less a margin
        // (-0.00001 dB) for the interpolator's ripple.
        return (1.0 - 1e-6) * kPi / 4.0;
    case WaveShape::Sawtooth:
        // The partial sums of the sawtooth approach (2 / pi) Si(pi) = 1.17898 from
        // below (the Gibbs peak); the small margin covers the interpolator's ripple.
        return 0.99999 / 1.1789797444721672;
    case WaveShape::Triangle:
        return 1.0;  // no overshoot: every partial sum stays within [-1, 1]
    }
    return 1.0;
}

const WavetableBank& WavetableBank::instance() {
    static const WavetableBank bank;
    return bank;
}

WavetableBank::WavetableBank() {
    const auto started = std::chrono::steady_clock::now();

    // Interpolator: the kernel at every half phase, each normalised to unit gain
    // at DC (so the quadratic through three of them has unit gain too), then the
    // quadratic of each cell through its start, middle and end.
    const int halves = 2 * kPhases + 1;
    std::vector<double> at(static_cast<std::size_t>(halves) * kTaps);
    for (int h = 0; h < halves; ++h) {
        const double f = static_cast<double>(h) / (2.0 * kPhases);
        double sum = 0.0;
        for (int n = 0; n < kTaps; ++n) {
            const double v = kernel(f + kTapsBefore - n);
            at[static_cast<std::size_t>(h) * kTaps + n] = v;
            sum += v;
        }
        for (int n = 0; n < kTaps; ++n) at[static_cast<std::size_t>(h) * kTaps + n] /= sum;
    }
    m_coef.resize(static_cast<std::size_t>(kPhases) * 3 * kTaps);
    for (int p = 0; p < kPhases; ++p) {
        for (int n = 0; n < kTaps; ++n) {
            const double y0 = at[static_cast<std::size_t>(2 * p) * kTaps + n];
            const double ym = at[static_cast<std::size_t>(2 * p + 1) * kTaps + n];
            const double y1 = at[static_cast<std::size_t>(2 * p + 2) * kTaps + n];
            double* c = &m_coef[static_cast<std::size_t>(p) * 3 * kTaps];
            c[n] = y0;
            c[kTaps + n] = 4.0 * ym - 3.0 * y0 - y1;
            c[2 * kTaps + n] = 2.0 * y0 + 2.0 * y1 - 4.0 * ym;
        }
    }

    // Levels.
    int count = 1;
    while (std::floor(std::exp2(static_cast<double>(count - 2) / kLevelsPerOctave)) < kMaxHarmonics) ++count;
    std::vector<int> harmonics(count);
    m_boundary.resize(count);
    m_spanInverse.assign(count, 0.0);
    for (int j = 0; j < count; ++j) {
        m_boundary[j] = 0.5 * std::exp2(-static_cast<double>(j) / kLevelsPerOctave);
        // The small allowance keeps exact powers of two (2^(6/6) = 2) from rounding down.
        const double k = std::floor(std::exp2(static_cast<double>(j - 1) / kLevelsPerOctave) + 1e-9);
        harmonics[j] = std::max(1, static_cast<int>(k));
    }
    for (int j = 0; j + 1 < count; ++j) m_spanInverse[j] = 1.0 / (kCrossfadeShare * (m_boundary[j] - m_boundary[j + 1]));

    const int maxSize = tableSize(harmonics.back());
    std::vector<std::complex<double>> twiddles(maxSize / 2);
    for (int k = 0; k < maxSize / 2; ++k) twiddles[k] = std::polar(1.0, 2.0 * kPi * k / maxSize);

    // The three shapes are independent: the second and third are built on threads
    // of their own while this one builds the first (start-up waits for all three).
    auto buildShape = [&](int s) {
        std::vector<std::complex<double>> spectrum;
        const auto shape = static_cast<WaveShape>(s);
        const double scale = peakScale(shape);
        const bool halfWave = shape != WaveShape::Sawtooth;
        std::map<std::pair<int, int>, std::size_t> built;  // (harmonics, size) -> index into m_storage
        auto tableFor = [&](int k, int size) {
            auto found = built.find({k, size});
            if (found == built.end()) {
                // One complex transform of half the size yields the whole real period:
                // its real part the even samples, its imaginary part the odd ones. Both
                // halves are spectra of real signals (each harmonic h below size / 4
                // and its mirror at half - h), the odd one delayed by half a sample.
                const int half = size / 2;
                spectrum.assign(half, {0.0, 0.0});
                for (int h = 1; h <= k; ++h) {
                    double a = 0.0;
                    double b = 0.0;
                    harmonic(shape, h, a, b);
                    // Re[(b - i a) e^{i w}] = b cos w + a sin w
                    const std::complex<double> c{0.5 * b, -0.5 * a};
                    const std::complex<double> w = twiddles[static_cast<std::size_t>(h) * (maxSize / size)];
                    const std::complex<double> odd = c * w;
                    const std::complex<double> i1{0.0, 1.0};
                    spectrum[h] += c + i1 * odd;
                    spectrum[half - h] += std::conj(c) + i1 * std::conj(odd);
                }
                inverseFft(spectrum, twiddles, maxSize);
                auto sample = [&](int m) {
                    m = (m % size + size) % size;
                    const std::complex<double> v = spectrum[m / 2];
                    return m % 2 == 0 ? v.real() : v.imag();
                };
                const int stored = halfWave ? size / 2 : size;
                std::vector<float> data(static_cast<std::size_t>(stored) + kTaps);
                for (int i = 0; i < stored + kTaps; ++i) data[i] = static_cast<float>(scale * sample(i - kTapsBefore));
                m_shapeBytes[s] += data.size() * sizeof(float);
                m_storage[s].push_back(std::move(data));
                found = built.emplace(std::make_pair(k, size), m_storage[s].size() - 1).first;
            }
            return Table{m_storage[s][found->second].data(), size, halfWave ? size / 2 : size, k, halfWave};
        };
        m_levels[s].resize(count);
        m_crossfadeLower[s].resize(count);
        for (int j = 0; j < count; ++j) m_levels[s][j] = tableFor(harmonics[j], tableSize(harmonics[j]));
        for (int j = 0; j < count; ++j) {
            const int size = j + 1 < count ? tableSize(harmonics[j + 1]) : tableSize(harmonics[j]);
            m_crossfadeLower[s][j] = tableFor(harmonics[j], size);
        }
    };
    std::exception_ptr failed[3];
    std::thread helpers[3];
    for (int s = 1; s < 3; ++s) {
        try {
            helpers[s] = std::thread([&, s] {
                try {
                    buildShape(s);
                } catch (...) {
                    failed[s] = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: this thread builds that shape too, below.
        }
    }
    try {
        buildShape(0);
    } catch (...) {
        failed[0] = std::current_exception();
    }
    for (int s = 1; s < 3; ++s) {
        if (helpers[s].joinable()) {
            helpers[s].join();
        } else if (!failed[0]) {
            try {
                buildShape(s);
            } catch (...) {
                failed[s] = std::current_exception();
            }
        }
    }
    for (const std::exception_ptr& e : failed)
        if (e) std::rethrow_exception(e);
    m_bytes += m_shapeBytes[0] + m_shapeBytes[1] + m_shapeBytes[2] + m_coef.size() * sizeof(double);

    m_buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace quorvel::engine
