// The band-limited wavetables behind the square, sawtooth and triangle oscillators,
// and the interpolator that reads them.
//
// Each shape has a ladder of tables, one per level. Level j is meant for phase
// increments (rate / mix rate) at or below boundary(j) = 0.5 * 2^(-j / kLevelsPerOctave)
// and holds the shape's first max(1, floor(2^((j - 1) / kLevelsPerOctave))) harmonics,
// so that both it and the next level with more harmonics stay below Nyquist over the
// whole span (boundary(j + 1), boundary(j)]. Over the upper half of that span (in
// increment) the oscillator crossfades from level j to level j + 1, linearly in the
// increment, and reads level j + 1 alone over the lower half: a harmonic that crosses
// Nyquist during a sweep fades out over 1/12 octave instead of folding back or
// clicking, and most rates read one table per sample instead of two. The tables
// depend only on the increment, not on the mix rate, so one bank serves every rate.
//
// A table of N samples per period (a power of two) holds at most N / 4 harmonics; the interpolator is a
// 20-tap Kaiser-windowed sinc (128 phases, quadratic between phases) whose images of
// anything below a quarter of the table rate lie about 140 dB down.
//
// The bank is built once, on the first call of instance() (the three shapes in
// parallel), and shared read-only by every oscillator of the process.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__GNUC__)
#define QUORVEL_TAP_VECTORS 1
#else
#define QUORVEL_TAP_VECTORS 0
#endif

namespace quorvel::engine {

enum class WaveShape : int { Square = 0, Sawtooth = 1, Triangle = 2 };

class WavetableBank {
public:
    static constexpr int kLevelsPerOctave = 6;
    static constexpr int kTaps = 20;
    static constexpr int kPhases = 128;
    // Taps before the sample at or below the read position.
    static constexpr int kTapsBefore = kTaps / 2 - 1;
    // The lowest level holds at least this many harmonics (1 Hz at 48 kHz).
    static constexpr int kMaxHarmonics = 24000;

    // One band-limited period of `size` samples (a power of two). data[k] is the
    // value at phase (k - kTapsBefore) / size, for k up to `stored` + kTaps; the
    // extra samples on both sides continue the waveform so that the interpolator
    // never wraps. Square and triangle hold odd harmonics only, so their second half
    // period is the first negated: they store half a period (`halfWave`).
    struct Table {
        const float* data = nullptr;
        int size = 0;
        int stored = 0;
        int harmonics = 0;
        bool halfWave = false;
    };

    // The shared bank; builds it on the first call (thread-safe). Throws
    // std::bad_alloc when memory runs out (a later call tries again).
    static const WavetableBank& instance();

    // Number of levels; level levels() - 1 has the most harmonics.
    int levels() const noexcept { return static_cast<int>(m_boundary.size()); }
    // Highest increment level j is meant for (see above).
    double boundary(int level) const noexcept { return m_boundary[level]; }
    // 1 / (the width of the crossfade below boundary(level)), for its weight.
    double spanInverse(int level) const noexcept { return m_spanInverse[level]; }
    const Table& table(WaveShape shape, int level) const noexcept {
        return m_levels[static_cast<int>(shape)][level];
    }
    // Level `level`'s harmonics at the size of level + 1, for the crossfade between
    // the two: one set of weights serves both. The same table as table() except
    // where the table size doubles between the two levels.
    const Table& crossfadeLower(WaveShape shape, int level) const noexcept {
        return m_crossfadeLower[static_cast<int>(shape)][level];
    }

    // Peak scale of each shape: band-limited square and sawtooth overshoot their
    // ideal shapes (Gibbs); multiplying by this keeps every level within [-1, 1].
    static double peakScale(WaveShape shape) noexcept;

    // The interpolator at a read position: `offset` is the first sample index into
    // Table::data and `coef` the kTaps weights for the samples from there on.
    struct Taps {
        int offset = 0;
        double coef[kTaps];
    };

#if QUORVEL_TAP_VECTORS
    // Four lanes of the interpolator's sums. The compiler's vector types keep every
    // lane's arithmetic exactly that of the scalar code, in any instruction set.
    typedef double Doubles4 __attribute__((vector_size(32)));
    // (Filled through a reference: a vector returned by value would change the
    // calling convention between the instruction sets of the function clones.)
    [[gnu::always_inline]] static void load4(Doubles4& v, const double* p) noexcept { std::memcpy(&v, p, sizeof v); }
    [[gnu::always_inline]] static void widen4(Doubles4& v, const float* p) noexcept {
        v = Doubles4{static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2]),
                     static_cast<double>(p[3])};
    }
#endif

    // Fills `taps` for reading `table` (or any table of its size and kind) at
    // `phase` in [0, 1). The weights are quadratic in the fraction between kPhases + 1
    // tabulated phases (through the half-way phase too), which keeps their error well
    // below the kernel's own. In a half-wave table's second half they are negated.
    void locateTaps(const Table& table, double phase, Taps& taps) const noexcept {
        double sign = 1.0;
        if (table.halfWave && phase >= 0.5) {
            phase -= 0.5;
            sign = -1.0;
        }
        const double x = phase * table.size;
        int i = static_cast<int>(x);
        if (i >= table.stored) i = table.stored - 1;  // rounded up onto the stretch's end
        const double f = (x - i) * kPhases;
        int p = static_cast<int>(f);
        if (p >= kPhases) p = kPhases - 1;
        const double t = f - p;
        const double* c = &m_coef[static_cast<std::size_t>(p) * 3 * kTaps];
#if QUORVEL_TAP_VECTORS
        // Four weights at a time; each lane computes exactly what the scalar loop does.
        for (int n = 0; n < kTaps; n += 4) {
            Doubles4 c0, c1, c2;
            load4(c0, c + n);
            load4(c1, c + kTaps + n);
            load4(c2, c + 2 * kTaps + n);
            const Doubles4 w = sign * (c0 + t * (c1 + t * c2));
            std::memcpy(taps.coef + n, &w, sizeof w);
        }
#else
        for (int n = 0; n < kTaps; ++n) taps.coef[n] = sign * (c[n] + t * (c[kTaps + n] + t * c[2 * kTaps + n]));
#endif
        taps.offset = i;
    }

    // The interpolated value: the weights applied to the table's samples.
    static double apply(const Table& table, const Taps& taps) noexcept {
        const float* s = table.data + taps.offset;
        const double* c = taps.coef;
        // Four partial sums: independent chains, one vector register wide.
#if QUORVEL_TAP_VECTORS
        Doubles4 acc = {0.0, 0.0, 0.0, 0.0};
        for (int n = 0; n < kTaps; n += 4) {
            Doubles4 x, w;
            widen4(x, s + n);
            load4(w, c + n);
            acc += x * w;
        }
#else
        double acc[4] = {0.0, 0.0, 0.0, 0.0};
        for (int n = 0; n < kTaps; n += 4)
            for (int m = 0; m < 4; ++m) acc[m] += static_cast<double>(s[n + m]) * c[n + m];
#endif
        return (acc[0] + acc[1]) + (acc[2] + acc[3]);
    }

    // (1 - mix) * lower + mix * upper for two tables of the same size, with one
    // set of weights: the samples are blended first.
    static double applyBlend(const Table& lower, const Table& upper, double mix, const Taps& taps) noexcept {
        const float* s = lower.data + taps.offset;
        const float* u = upper.data + taps.offset;
        const double* c = taps.coef;
#if QUORVEL_TAP_VECTORS
        Doubles4 acc = {0.0, 0.0, 0.0, 0.0};
        for (int n = 0; n < kTaps; n += 4) {
            Doubles4 lo, up, w;
            widen4(lo, s + n);
            widen4(up, u + n);
            load4(w, c + n);
            acc += (lo + mix * (up - lo)) * w;
        }
#else
        double acc[4] = {0.0, 0.0, 0.0, 0.0};
        for (int n = 0; n < kTaps; n += 4) {
            for (int m = 0; m < 4; ++m) {
                const double lo = s[n + m];
                acc[m] += (lo + mix * (static_cast<double>(u[n + m]) - lo)) * c[n + m];
            }
        }
#endif
        return (acc[0] + acc[1]) + (acc[2] + acc[3]);
    }

    // locateTaps and apply (or applyBlend, with `upper` and `mix`) in one pass, the
    // weights kept in registers: the same arithmetic, so the same value to the bit.
    template <bool Blend>
    [[gnu::always_inline]] inline double readAt(const Table& table, const Table& upper, double mix,
                                                double phase) const noexcept {
#if QUORVEL_TAP_VECTORS
        double sign = 1.0;
        if (table.halfWave && phase >= 0.5) {
            phase -= 0.5;
            sign = -1.0;
        }
        const double x = phase * table.size;
        int i = static_cast<int>(x);
        if (i >= table.stored) i = table.stored - 1;
        const double f = (x - i) * kPhases;
        int p = static_cast<int>(f);
        if (p >= kPhases) p = kPhases - 1;
        const double t = f - p;
        const double* c = &m_coef[static_cast<std::size_t>(p) * 3 * kTaps];
        const float* s = table.data + i;
        const float* u = upper.data + i;
        Doubles4 acc = {0.0, 0.0, 0.0, 0.0};
        for (int n = 0; n < kTaps; n += 4) {
            Doubles4 c0, c1, c2, lo;
            load4(c0, c + n);
            load4(c1, c + kTaps + n);
            load4(c2, c + 2 * kTaps + n);
            const Doubles4 w = sign * (c0 + t * (c1 + t * c2));
            widen4(lo, s + n);
            if constexpr (Blend) {
                Doubles4 up;
                widen4(up, u + n);
                acc += (lo + mix * (up - lo)) * w;
            } else {
                acc += lo * w;
            }
        }
        return (acc[0] + acc[1]) + (acc[2] + acc[3]);
#else
        Taps taps;
        locateTaps(table, phase, taps);
        if constexpr (Blend) return applyBlend(table, upper, mix, taps);
        (void)upper;
        (void)mix;
        return apply(table, taps);
#endif
    }

    // Value of `table` at `phase` in [0, 1).
    double read(const Table& table, double phase) const noexcept {
        Taps taps;
        locateTaps(table, phase, taps);
        return apply(table, taps);
    }

    // Memory held by the tables and the interpolator, in bytes.
    std::size_t bytes() const noexcept { return m_bytes; }
    // Wall-clock time the build took, in seconds.
    double buildSeconds() const noexcept { return m_buildSeconds; }

    WavetableBank(const WavetableBank&) = delete;
    WavetableBank& operator=(const WavetableBank&) = delete;

private:
    WavetableBank();

    std::vector<double> m_boundary;
    std::vector<double> m_spanInverse;
    std::vector<Table> m_levels[3];
    std::vector<Table> m_crossfadeLower[3];
    std::vector<std::vector<float>> m_storage[3];  // each shape's tables
    std::size_t m_shapeBytes[3] = {0, 0, 0};
    // [kPhases][3][kTaps]: for each phase cell the weights' constant, linear and
    // quadratic terms in the fraction t within the cell.
    std::vector<double> m_coef;
    std::size_t m_bytes = 0;
    double m_buildSeconds = 0.0;
};

}  // namespace quorvel::engine
