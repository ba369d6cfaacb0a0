// Measurements of rendered tones: the project's own analysis for the quality
// benchmark and the quality tests. FFTW does the transforms; everything is double.
//
// Spectral figures use a Kaiser window with beta 24 (side lobes far below -200 dB);
// a harmonic's own energy is taken as kGuardBins bins either side of its frequency.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quorvel::quality {

inline constexpr double kKaiserBeta = 24.0;
inline constexpr int kGuardBins = 16;

// A sound file's samples as read back by libsndfile (WAV, RF64, FLAC; float or PCM),
// any channel count.
struct WavData {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved
    std::size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

// Reads `path`; on failure returns false and says why in `error`.
bool readWav(const std::string& path, WavData& wav, std::string& error);

// One channel of `wav` as doubles, frames [first, first + count) (clipped to the file).
std::vector<double> channel(const WavData& wav, int index, std::size_t first = 0,
                            std::size_t count = static_cast<std::size_t>(-1));

// The left channel of `path`, frames [first, first + count) as `channel` clips them, into
// `x`. A file that cannot be read prints why on stderr and counts in `errors`; returns
// whether the frames asked for (as far as the file holds them) were read.
bool loadChannel(const std::string& path, std::vector<double>& x, std::size_t first, std::size_t count, int& errors);

// Frequency of the strongest component near `guessHz` (within a few bins), to a
// small fraction of a bin: the maximum of the windowed signal's spectrum, found by
// golden-section search on the exact transform.
double measureFrequency(const std::vector<double>& x, double sampleRate, double guessHz);

// Amplitude (peak) of the sinusoid at frequency f in x: the windowed signal's exact
// transform at f, scaled by the window's gain.
double toneAmplitude(const std::vector<double>& x, double sampleRate, double f);

// Energy at frequencies away from every multiple of f0 (DC included as multiple 0),
// from 0 to Nyquist, relative to the energy at f0, in dB. This is what aliasing and
// interpolation images add to a periodic tone.
double awayFromHarmonicsDb(const std::vector<double>& x, double sampleRate, double f0);

// THD+N: all energy except DC and f0, relative to f0, in dB.
double thdPlusNoiseDb(const std::vector<double>& x, double sampleRate, double f0);

// RMS of the signal's spectrum in each of `bands` equal bands from 0 to Nyquist,
// in dB relative to the mean of all bands (a flat spectrum gives values near 0).
std::vector<double> bandLevelsDb(const std::vector<double>& x, int bands);

// A noise's spectrum in the third-octave bands against a power density that falls
// `slopeDbPerOctave` dB per octave. The bands have the base-10 mid-frequencies
// 1000 * 10^(k/10) Hz and edges 10^(+-1/20) about them; each band's power (one
// unwindowed transform of the whole signal) is compared with the ideal density's integral
// over the band, and the mean of those ratios in dB (the level) is removed.
struct BandSlope {
    std::vector<double> midHz;        // the bands' exact mid-frequencies
    std::vector<double> deviationDb;  // each band's level against the ideal, the mean removed
    double worstDb = 0.0;             // largest |deviation|
};
BandSlope thirdOctaveSlope(const std::vector<double>& x, double sampleRate, double slopeDbPerOctave,
                           double fromHz = 20.0, double toHz = 20000.0);

// Mean and RMS of x.
double mean(const std::vector<double>& x);
double rms(const std::vector<double>& x);

// Instantaneous frequency, in Hz, from the analytic signal's phase, averaged over
// `span` samples; entry n belongs to time (n + span / 2) / sampleRate.
std::vector<double> instantaneousFrequency(const std::vector<double>& x, double sampleRate, int span);

// Amplitude envelope: the magnitude of the analytic signal.
std::vector<double> envelope(const std::vector<double>& x);

struct SweepFigures {
    double lagSeconds = 0.0;     // constant lag behind the schedule (from the median offset)
    double medianErrorHz = 0.0;  // median |error| (over 10 ms) after removing the constant lag
    double p99ErrorHz = 0.0;     // 99th percentile of the same
    double staircaseHz = 0.0;    // peak-to-peak of the error (over 64 samples) folded over one block
};

// Compares a recorded linear sweep with its schedule `rateAt(seconds)` over the
// times [from, to]; `blockFrames` is the length over which a staircase would repeat.
SweepFigures measureSweep(const std::vector<double>& x, double sampleRate,
                          const std::function<double(double)>& rateAt, double slopeHzPerSecond,
                          double from, double to, int blockFrames);

struct LogSweepFigures {
    double lagSeconds = 0.0;       // constant lag behind the curve (from the median offset)
    double medianRelative = 0.0;   // median |f / ideal - 1| (over 10 ms) after removing the lag
    double p99Relative = 0.0;      // 99th percentile of the same
};

// Compares a recorded logarithmic sweep with its curve `rateAt(seconds)` over the times
// [from, to], as measureSweep does for a linear one but in relative terms: the error is
// ln(measured) - ln(ideal), whose constant part is the lag times `logSlopePerSecond`
// (ln(f1/f0) / T).
LogSweepFigures measureLogSweep(const std::vector<double>& x, double sampleRate,
                                const std::function<double(double)>& rateAt, double logSlopePerSecond,
                                double from, double to);

// Largest |x[n + 1] - x[n]| for n in [first, last).
double maxJump(const std::vector<double>& x, std::size_t first, std::size_t last);

// Largest |x[n]|, and whether every sample is finite.
double peakAbs(const std::vector<double>& x);
bool allFinite(const std::vector<double>& x);

}  // namespace quorvel::quality
