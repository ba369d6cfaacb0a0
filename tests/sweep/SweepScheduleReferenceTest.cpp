// evaluateSweep against a reference written straight from the arithmetic rules, over
// many random settings and times, bit for bit (any NaN equals any NaN).
#include "sweep/SweepSchedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "tests/sweep/FloatBits.h"

namespace quorvel {
namespace {

// int(v) and frac(v) as the rules define them, without modf: truncation toward zero,
// the fraction keeps the sign of v, an infinity has fraction 0 of its sign.
double refInt(double v) { return std::trunc(v); }

// Matches what modf returns as the fraction, including the sign of a zero, which a bit-for-bit
// comparison would notice.
double refFrac(double v)
{
    if (std::isnan(v)) return v;
    // Without this case an infinity would give infinity minus infinity, which is NaN. A cyclic
    // sweep of zero duration depends on it: t / 0 is infinite for t > 0, its fraction is 0 and the
    // rate stays at the start.
    if (std::isinf(v)) return std::copysign(0.0, v);
    // For -2.0 the subtraction gives +0.0; copysign turns it into -0.0. For -2.5 it leaves -0.5.
    return std::copysign(v - std::trunc(v), v);
}

// The defaults are the answer for a mode without a schedule: not finished and nothing to apply.
struct RefPoint {
    bool finished = false;
    bool apply = false;
    float rate = 0.0f;
    float volume = 0.0f;
};

// The end test comes before the mode is looked at, so a one-shot sweep finishes in unknown modes
// as well. Floats are widened to double first, which is exact, and a rate is rounded back only
// when stored.
RefPoint reference(const SweepSettings& st, double t)
{
    RefPoint out;
    const double T = static_cast<double>(st.duration);
    // False when T is NaN, so such a sweep never finishes; a zero or negative T finishes already
    // at t = 0.
    if (!st.cyclic && T <= t) {
        out.finished = true;
        return out;
    }
    const double f0 = static_cast<double>(st.freqFrom);
    const double f1 = static_cast<double>(st.freqTo);
    if (st.mode == 0) {
        const double r = (f1 - f0) * refFrac(t / T) + f0;
        out.apply = true;
        out.rate = static_cast<float>(r);
        out.volume = st.level;
        const double W = static_cast<double>(st.dipWidth);
        const double S = static_cast<double>(st.dipSpacing);
        // Shifting by half the width turns a window centred on a multiple of S into one that
        // starts at it. With S = 100 and W = 10, a rate of 95 gives x = 100 and d = 0, a dip; 105
        // gives d = 10, no dip. S = 0 makes d NaN, and the comparison below is then false.
        const double x = r + W / 2.0;
        const double d = x - S * refInt(x / S);
        if (st.dipsEnabled && W > d) out.volume = st.dipLevel;
        return out;
    }
    if (st.mode == 1) {
        double stepLength = static_cast<double>(st.stepTime);
        if (!st.stepByTime) {
            // Rounding to float is part of the rule, since it can move a step boundary. Equal
            // limits divide by zero here, and the infinity or NaN carries on into the rate.
            const float h =
                static_cast<float>((static_cast<double>(st.stepFreq) / (f1 - f0)) * T);
            stepLength = static_cast<double>(h);
        }
        // A falling range gives a negative step length, and the signs cancel: with length -1 at
        // 4.5 s, -4 steps have passed and the step starts at 4 s.
        const double stepsPassed = refInt((T * refFrac(t / T)) / stepLength);
        const double stepStart = stepLength * stepsPassed;
        out.apply = true;
        // Multiplies before dividing; the other order can differ in the last bit.
        out.rate = static_cast<float>(((f1 - f0) * stepStart) / T + f0);
        out.volume = st.level;
        return out;
    }
    return out;
}

// Both next() and time() draw from one generator, so the order of calls and of the draws inside
// them decides each case. Moving a draw changes all that follow.
class RandomSettings {
public:
    explicit RandomSettings(std::uint64_t seed) : m_rng(seed) {}

    SweepSettings next()
    {
        SweepSettings s{};
        s.waveform = pickInt(5);
        // Seven in ten picks have a schedule; 2, 9 and -1 test the path that applies nothing.
        const int modes[] = {0, 0, 0, 1, 1, 1, 1, 2, 9, -1};
        s.mode = modes[pickInt(10)];
        s.cyclic = flag();
        s.dipsEnabled = flag();
        s.stepByTime = flag();
        s.level = value(0.0, 1.5);
        s.dipLevel = value(0.0, 1.0);
        s.sampleRate = value(8000.0, 192000.0);
        s.pan = value(-1.0, 1.0);
        s.freqFrom = value(-100.0, 22000.0);
        // Equal limits are forced in a tenth of the cases, as random values would rarely meet.
        s.freqTo = pickInt(10) == 0 ? s.freqFrom : value(-100.0, 22000.0);
        s.duration = pickInt(6) == 0 ? static_cast<float>(pickInt(20)) : value(-2.0, 60.0);
        s.dipSpacing = value(-100.0, 5000.0);
        s.dipWidth = value(-50.0, 5000.0);
        s.stepTime = pickInt(4) == 0 ? static_cast<float>(pickInt(8)) * 0.25f : value(-1.0, 5.0);
        s.stepFreq = value(-3000.0, 3000.0);
        return s;
    }

    double time(const SweepSettings& s)
    {
        const double T = s.duration;
        switch (pickInt(6)) {
        case 0: return 0.0;
        // Multiples 0 to 4 of the duration, where the end test and the wrap change their answer.
        case 1: return std::isfinite(T) && T > 0 ? T * pickInt(5) : 0.0;  // whole periods
        case 2: return s.stepTime > 0 ? static_cast<double>(s.stepTime) * pickInt(50) : 1.0;
        case 3: return std::uniform_real_distribution<double>(0.0, 1e6)(m_rng);
        default: {
            const double span = std::isfinite(T) && T > 0 ? 3.0 * T : 100.0;
            return std::uniform_real_distribution<double>(0.0, span)(m_rng);
        }
        }
    }

private:
    int pickInt(int n) { return static_cast<int>(m_rng() % static_cast<unsigned>(n)); }

    std::int32_t flag()
    {
        // Includes 2 and -1, because any non-zero flag counts as set.
        const std::int32_t flags[] = {0, 0, 1, 1, 2, -1};
        return flags[pickInt(6)];
    }

    // Ordinary values in [lo, hi], whole numbers, short decimals, and now and then a value
    // that the arithmetic must carry through: zeros, infinities, NaN, extremes.
    float value(double lo, double hi)
    {
        // Of 40 kinds, one is a special value that ignores lo and hi, nine are whole numbers, ten
        // have three decimals and twenty are left as drawn.
        const int kind = pickInt(40);
        if (kind == 0) {
            const float specials[] = {0.0f,
                                      -0.0f,
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::max(),
                                      std::numeric_limits<float>::denorm_min(),
                                      -1.0f};
            return specials[pickInt(8)];
        }
        const double v = std::uniform_real_distribution<double>(lo, hi)(m_rng);
        if (kind < 10) return static_cast<float>(std::round(v));
        // What a user types and the filling stores: a few decimals, or milliseconds.
        if (kind < 20) return static_cast<float>(std::round(v * 1000.0) / 1000.0);
        return static_cast<float>(v);
    }

    std::mt19937_64 m_rng;
};

TEST(SweepScheduleReference, MatchesTheReferenceBitForBit)
{
    RandomSettings random(0x5157eeb);
    int finished = 0;
    int applied = 0;
    for (int i = 0; i < 300000; ++i) {
        const SweepSettings s = random.next();
        const double t = random.time(s);
        const SweepPoint got = evaluateSweep(s, t);
        const RefPoint want = reference(s, t);
        ASSERT_EQ(got.finished, want.finished) << "case " << i << ", t = " << t;
        // A finished point is compared by that flag alone.
        if (want.finished) {
            ++finished;
            continue;
        }
        ASSERT_EQ(got.apply, want.apply) << "case " << i << ", mode " << s.mode;
        if (!want.apply) continue;
        ++applied;
        ASSERT_TRUE(test::sameFloat(got.rate, want.rate))
            << "case " << i << ", mode " << s.mode << ", t = " << t << ": rate "
            << test::describe(got.rate) << ", reference " << test::describe(want.rate);
        ASSERT_TRUE(test::sameFloat(got.volume, want.volume))
            << "case " << i << ", mode " << s.mode << ", t = " << t << ": volume "
            << test::describe(got.volume) << ", reference " << test::describe(want.volume);
    }
    // The generator must reach both outcomes often, or the comparison proves little.
    EXPECT_GT(finished, 10000);
    // Counts only cases whose rate and volume were both compared.
    EXPECT_GT(applied, 100000);
}

}  // namespace
}  // namespace quorvel
