#include "engine/dsp/ColouredNoise.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace quorvel::engine {

namespace {

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__) \
    && !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define QUORVEL_NOISE_CLONES __attribute__((target_clones("default", "arch=x86-64-v3")))
#else
#define QUORVEL_NOISE_CLONES
#endif

// One fitted filter: its poles and zeros in the z-plane at one mix rate, gain aside.
// Fitted (Levenberg-Marquardt, then reweighted towards the least maximum error) to
// 10 log10 |H|^2 = -10 alpha log10 f + const on 220 points from 15 Hz to 0.467 fs.
struct Design {
    double rate;
    int poles;
    int zeros;
    double pole[ColouredNoise::kLanes];
    double zero[ColouredNoise::kLanes];
};

// Pink: the lowest pole fixed at 2 Hz and a zero at DC; the rest free. Worst error of
// the fit: 0.003 dB at 8 kHz, 0.011 dB at 48 kHz, 0.027 dB at 192 kHz.
constexpr Design kPink[] = {
    {8000, 8, 8, {0.99843043672804477, 0.99425983343248803, 0.97457072660856903, 0.92460059904789438, 0.78992009001624031, 0.47944417704092712, -0.031432008023538426, -0.64064082491507934}, {1, 0.98625170789048322, 0.95577004769412766, 0.87305953553556814, 0.66200552767884902, 0.24573763451212124, -0.1599482876244854, -0.65975301762147598}},
    {11025, 8, 8, {0.99886084247466378, 0.99566221113709108, 0.98038541709418514, 0.93945066950537237, 0.82256886018926356, 0.53365256580722131, 0.032632797740267179, -0.61901794147033939}, {1, 0.98954649145187634, 0.96524182618381282, 0.89557869946834578, 0.70623584141911255, 0.30360271636028913, -0.12177987056934725, -0.64090555756508027}},
    {16000, 8, 8, {0.99921491018101039, 0.99691171250183164, 0.98578331692656884, 0.95448133168336746, 0.8591431489986282, 0.60160821330946856, 0.1133263891161263, -0.58951217938628209}, {1, 0.99251533064861108, 0.97439460247883491, 0.91952997099978895, 0.75857401917048339, 0.3806659944776381, -0.076352173270471321, -0.61557250542306841}},
    {22050, 8, 8, {0.99943025893489124, 0.99737099782878547, 0.9873487832012382, 0.95752425385925977, 0.86619890454631321, 0.62009748793659047, 0.14540871873094977, -0.57332603903548818}, {1, 0.99353506080353038, 0.97658088140687238, 0.92399683165381896, 0.77017875647003509, 0.40696198885937457, -0.05666674720834515, -0.60203440864598823}},
    {32000, 8, 8, {0.99960737801449351, 0.99809863288831069, 0.9905768708171383, 0.9668526975045213, 0.88986218493682345, 0.66762888445363255, 0.20369667280437437, -0.54461725273421113}, {1, 0.9952741123894816, 0.98216317815934084, 0.93913513659976766, 0.80516696837399437, 0.46396314393454685, -0.023766421385951579, -0.57799190723771443}},
    {44100, 8, 8, {0.99971508888027261, 0.99876099906652416, 0.99391951060510697, 0.97810871569185553, 0.92183581088951672, 0.737148724883538, 0.29016336248318647, -0.48983036531252366}, {1, 0.99693305942235788, 0.98843227010211343, 0.9585557772641804, 0.85455521767020159, 0.5493761063714212, 0.026681582078731583, -0.53253055696027518}},
    {48000, 8, 8, {0.9997382348786702, 0.9988508191186446, 0.99432546259062471, 0.97934824300935919, 0.92531611079753728, 0.74516263629026047, 0.30070075387192469, -0.484095474495365}, {1, 0.99714941462401629, 0.98914951903721515, 0.96066042513684824, 0.86004942782713922, 0.55962327007882229, 0.032909304480298579, -0.52802792803451237}},
    {88200, 8, 8, {0.99985753429189728, 0.99933403572283475, 0.99656296350059426, 0.98651427287256288, 0.94677692595577267, 0.79872664982577124, 0.37737224518646578, -0.43246422675109125}, {1, 0.99832234897261418, 0.99318948779616767, 0.97320185328826392, 0.89526235493515482, 0.63112637262620996, 0.081586796436213041, -0.48784519562105233}},
    {96000, 8, 8, {0.99986910887309155, 0.99938337685921441, 0.99679839867772768, 0.98731222849334843, 0.94935507657757567, 0.805901685480376, 0.38956229833648692, -0.42168716990170502}, {1, 0.99844330701451367, 0.99362575344412851, 0.97464862161145371, 0.89970069265123376, 0.64148653070309303, 0.090364799222523134, -0.4795785621682333}},
    {176400, 8, 8, {0.99992876460870816, 0.99957921140507644, 0.99758591574357869, 0.9894505166585903, 0.95451967101109081, 0.81325604067201718, 0.38155730485730999, -0.46640747627190465}, {1, 0.99889236139560444, 0.99493403307639328, 0.97806066594924712, 0.90669709020212808, 0.64449552587903969, 0.075347235038394092, -0.51717498268834261}},
    {192000, 8, 8, {0.99993455229484474, 0.9996098905391485, 0.99774545827395578, 0.99004543741362594, 0.95659044616637889, 0.81937124569713782, 0.39190499350282365, -0.4586753865104764}, {1, 0.99897007897614465, 0.99524516582124234, 0.97918181997179587, 0.9103837051268473, 0.65341074794523346, 0.082386127262513875, -0.5112459734691559}},
};

// Brown: a zero at DC and poles fixed at 1.2 and 1.8 Hz (the high-pass), the rest
// free. Worst error of the fit: 0.006 dB at every rate.
constexpr Design kBrown[] = {
    {8000, 5, 4, {0.99905796619662579, 0.99858728213258874, 0.99077443654321362, -0.087445264581146293, -0.61682323921048499}, {1, 0.99052390723322581, -0.22407119273144341, -0.65758331381367352}},
    {11025, 5, 4, {0.99931634968037486, 0.99897469980719744, 0.99318690387763053, -0.087715225417964574, -0.61772647450134288}, {1, 0.99300560624387613, -0.2245133710207097, -0.65832069543840299}},
    {16000, 5, 4, {0.99952887211757202, 0.99929339141845064, 0.99531619315880238, -0.087705181035112351, -0.6180128657084023}, {1, 0.99519109905297354, -0.22455136927346891, -0.65856745280785955}},
    {22050, 5, 4, {0.99965811639798874, 0.99948721843113009, 0.99661530107264895, -0.087623579761860082, -0.61798136121074454}, {1, 0.99652440090774752, -0.22445891523824293, -0.65855113305264557}},
    {32000, 5, 4, {0.99976440830706315, 0.9996466332752042, 0.99768181293430569, -0.08751307562165371, -0.61774345410707865}, {1, 0.99761905247622196, -0.22430798062661908, -0.6583571496049675}},
    {44100, 5, 4, {0.9998290435859466, 0.99974357633901811, 0.99832171476272658, -0.087469485624590088, -0.61758319208111323}, {1, 0.99827613797489134, -0.22424592651381264, -0.65821898135431556}},
    {48000, 5, 4, {0.99984293270368008, 0.99976440830706315, 0.99845861468631292, -0.087460689060035388, -0.61754601525241348}, {1, 0.99841673611723503, -0.22423309936593047, -0.65818677341743759}},
    {88200, 5, 4, {0.99991451813939902, 0.99987177994931831, 0.9991708654016076, -0.087326764005312238, -0.61732986371380572}, {1, 0.99914799057528469, -0.22405233734335692, -0.65802276836931795}},
    {96000, 5, 4, {0.99992146326783093, 0.99988219721478344, 0.99923781950042656, -0.087284208112333062, -0.61726222342717607}, {1, 0.9992168127328338, -0.22399217067525382, -0.65797280386130708}},
    {176400, 5, 4, {0.9999572581562669, 0.99993588791947974, 0.99959429127920674, -0.086850441322768077, -0.61631216739014527}, {1, 0.99958278429174363, -0.22334976773488469, -0.65722897247048861}},
    {192000, 5, 4, {0.99996073086288284, 0.99994109687260258, 0.99962496279175039, -0.08679440026571425, -0.61615401381318624}, {1, 0.9996144196007164, -0.22326330427081995, -0.65710095588162132}},
};

const Design& nearestDesign(NoiseColour colour, double sampleRate) noexcept {
    const Design* table = colour == NoiseColour::Pink ? kPink : kBrown;
    const std::size_t count = colour == NoiseColour::Pink ? std::size(kPink) : std::size(kBrown);
    const Design* best = &table[0];
    for (std::size_t i = 1; i < count; ++i) {
        if (std::fabs(std::log(sampleRate / table[i].rate)) < std::fabs(std::log(sampleRate / best->rate))) {
            best = &table[i];
        }
    }
    return *best;
}

// splitmix64's output function: a bijection of 64-bit words with full avalanche.
inline std::uint64_t mix64(std::uint64_t z) noexcept {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;
constexpr float kInt32Scale = 1.0f / 2147483648.0f;

using V8 = float __attribute__((vector_size(32)));

#if defined(__clang__)
#define QUORVEL_SHUFFLE(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
using V8i = int __attribute__((vector_size(32)));
#define QUORVEL_SHUFFLE(a, b, ...) __builtin_shuffle(a, b, V8i{__VA_ARGS__})
#endif

// Lane sums of eight vectors at once: lane n of the result is the sum of v[n]'s lanes.
[[gnu::always_inline]] inline void pairSums(const V8& a, const V8& b, V8& out) noexcept {
    out = QUORVEL_SHUFFLE(a, b, 0, 8, 2, 10, 4, 12, 6, 14) + QUORVEL_SHUFFLE(a, b, 1, 9, 3, 11, 5, 13, 7, 15);
}
[[gnu::always_inline]] inline void laneSums(const V8* v, V8& out) noexcept {
    // After each level, a lane holds the sum of twice as many lanes of one input.
    V8 a, b, c, d;
    pairSums(v[0], v[1], a);  // v0 v1 v0 v1 v0 v1 v0 v1, pairs summed
    pairSums(v[2], v[3], b);
    pairSums(v[4], v[5], c);
    pairSums(v[6], v[7], d);
    const V8 ab = QUORVEL_SHUFFLE(a, b, 0, 1, 8, 9, 4, 5, 12, 13) + QUORVEL_SHUFFLE(a, b, 2, 3, 10, 11, 6, 7, 14, 15);
    const V8 cd = QUORVEL_SHUFFLE(c, d, 0, 1, 8, 9, 4, 5, 12, 13) + QUORVEL_SHUFFLE(c, d, 2, 3, 10, 11, 6, 7, 14, 15);
    // ab: v0 v1 v2 v3 (first halves) v0 v1 v2 v3 (second halves); likewise cd for v4..v7.
    out = QUORVEL_SHUFFLE(ab, cd, 0, 1, 2, 3, 8, 9, 10, 11) + QUORVEL_SHUFFLE(ab, cd, 4, 5, 6, 7, 12, 13, 14, 15);
}

[[gnu::always_inline]] inline float laneSum(const V8& s) noexcept {
    return ((s[0] + s[4]) + (s[1] + s[5])) + ((s[2] + s[6]) + (s[3] + s[7]));
}

using U4 = std::uint64_t __attribute__((vector_size(32)));
using I8 = std::int32_t __attribute__((vector_size(32)));

// One step of the four generators: eight samples uniform in [-1, 1), each a 32-bit half
// of a 64-bit output read as a signed number.
[[gnu::always_inline]] inline void draw(U4& s0, U4& s1, V8& out) noexcept {
    U4 x = s0;
    const U4 y = s1;
    s0 = y;
    x ^= x << 23;
    s1 = x ^ y ^ (x >> 17) ^ (y >> 26);
    const U4 sum = s1 + y;
    I8 halves;
    std::memcpy(&halves, &sum, sizeof halves);
    out = __builtin_convertvector(halves, V8) * kInt32Scale;
}

// `steps` steps of the generators into out (8 samples each). Built for AVX2 too.
QUORVEL_NOISE_CLONES
void drawSteps(float* out, int steps, std::uint64_t* rng0, std::uint64_t* rng1) noexcept {
    U4 a, b;
    std::memcpy(&a, rng0, sizeof a);
    std::memcpy(&b, rng1, sizeof b);
    for (int k = 0; k < steps; ++k) {
        V8 x;
        draw(a, b, x);
        std::memcpy(out + 8 * k, &x, sizeof x);
    }
    std::memcpy(rng0, &a, sizeof a);
    std::memcpy(rng1, &b, sizeof b);
}

// The shaping loop. The lanes are independent one-pole filters, updated all eight at
// once per sample. Four samples per step (s4 = p^4 s0 + p^3 r x1 + ... + r x4, the
// samples between computed from s0 off that path) cut the chain of dependent operations
// from one sample to the next by four, and the output's lane sums are taken eight
// samples at a time. Built for AVX2 too, where available.
QUORVEL_NOISE_CLONES
void shape(float* io, int frames, const float* pole, const float* residue, float* state, float direct) noexcept {
    V8 p, r, s;
    std::memcpy(&p, pole, sizeof p);
    std::memcpy(&r, residue, sizeof r);
    std::memcpy(&s, state, sizeof s);
    const V8 p2 = p * p;
    const V8 p4 = p2 * p2;
    const V8 pr = p * r;
    const V8 p2r = p2 * r;
    const V8 p3r = p2 * pr;
    int i = 0;
    for (; i + 8 <= frames; i += 8) {
        V8 v[8];
        for (int j = 0; j < 8; j += 4) {
            const float x0 = io[i + j];
            const float x1 = io[i + j + 1];
            const float x2 = io[i + j + 2];
            const float x3 = io[i + j + 3];
            v[j] = p * s + r * x0;
            v[j + 1] = p * v[j] + r * x1;
            v[j + 2] = p * v[j + 1] + r * x2;
            s = p4 * s + ((p3r * x0 + p2r * x1) + (pr * x2 + r * x3));
            v[j + 3] = s;
        }
        V8 x;
        std::memcpy(&x, io + i, sizeof x);
        V8 sums;
        laneSums(v, sums);
        const V8 y = direct * x + sums;
        std::memcpy(io + i, &y, sizeof y);
    }
    for (; i < frames; ++i) {
        const float x = io[i];
        s = p * s + r * x;
        io[i] = direct * x + laneSum(s);
    }
    std::memcpy(state, &s, sizeof s);
}

}  // namespace

std::uint64_t mixSeed(std::uint64_t seed) noexcept { return mix64(seed + kGolden); }

ColouredNoise::ColouredNoise(NoiseColour colour) noexcept : m_colour(colour) {}

void ColouredNoise::prepare(double sampleRate, std::uint64_t seed) noexcept {
    m_sampleRate = sampleRate;
    const Design& d = nearestDesign(m_colour, sampleRate);
    // Parallel form of H(w) = prod(1 - z_j w) / prod(1 - p_k w), w = 1/z. The poles are
    // rounded to float first and the residues computed for the rounded poles, so that
    // the float filter keeps its zero at DC.
    double p[kLanes] = {};
    for (int k = 0; k < d.poles; ++k) p[k] = static_cast<double>(static_cast<float>(d.pole[k]));
    double r[kLanes] = {};
    for (int k = 0; k < d.poles; ++k) {
        double num = 1.0;
        for (int j = 0; j < d.zeros; ++j) num *= 1.0 - d.zero[j] / p[k];
        double den = 1.0;
        for (int i = 0; i < d.poles; ++i) {
            if (i != k) den *= 1.0 - p[i] / p[k];
        }
        r[k] = num / den;
    }
    double c = 0.0;
    if (d.zeros == d.poles) {
        c = 1.0;
        for (int j = 0; j < d.zeros; ++j) c *= d.zero[j] / p[j];
    }
    // Power gain: the sum of the squared impulse response c + sum r_k p_k^n.
    double gain = c * c;
    for (int k = 0; k < d.poles; ++k) {
        gain += 2.0 * c * r[k];
        for (int j = 0; j < d.poles; ++j) gain += r[j] * r[k] / (1.0 - p[j] * p[k]);
    }
    // Input variance 1/3 (uniform in [-1, 1)).
    const double target = std::pow(10.0, kNoiseRmsDbfs / 20.0);
    const double scale = target / std::sqrt(gain / 3.0);
    for (int k = 0; k < kLanes; ++k) {
        m_pole[k] = k < d.poles ? static_cast<float>(p[k]) : 0.0f;
        m_residue[k] = k < d.poles ? static_cast<float>(r[k] * scale) : 0.0f;
    }
    m_direct = static_cast<float>(c * scale);
    this->seed(seed);
}

void ColouredNoise::seed(std::uint64_t seed) noexcept {
    // splitmix64 spreads the seed over the generators' 512 bits of state (never all zero).
    std::uint64_t z = seed;
    for (int k = 0; k < 4; ++k) {
        m_rng0[k] = mix64(z += kGolden);
        m_rng1[k] = mix64(z += kGolden) | 1u;
    }
    m_spareCount = 0;
    for (float& s : m_state) s = 0.0f;
    runIn();
}

void ColouredNoise::runIn() noexcept {
    // One second brings the slowest pole (1.2 Hz, 0.13 s) to its steady state, so the
    // noise is stationary from its first sample.
    float scratch[256];
    for (long left = std::lround(m_sampleRate); left > 0; left -= 256) {
        render(scratch, static_cast<int>(left < 256 ? left : 256));
    }
}

void ColouredNoise::fillUniform(float* out, int frames) noexcept {
    int i = 0;
    while (i < frames && m_spareCount > 0) {
        out[i++] = m_spare[8 - m_spareCount--];
    }
    const int whole = (frames - i) / 8;
    drawSteps(out + i, whole, m_rng0, m_rng1);
    i += 8 * whole;
    if (i < frames) {
        drawSteps(m_spare, 1, m_rng0, m_rng1);
        m_spareCount = 8;
        while (i < frames) out[i++] = m_spare[8 - m_spareCount--];
    }
}

void ColouredNoise::render(float* out, int frames) noexcept {
    if (frames <= 0) return;
    fillUniform(out, frames);
    shape(out, frames, m_pole, m_residue, m_state, m_direct);
}

}  // namespace quorvel::engine
