// SweepSettings: the complete description of one sweep, rewritten whole from the
// dialog's controls at each start and copied whole into the worker. Plain data: no
// invariant, nothing clamped or validated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace quorvel {

// The index of the "Изменение частоты" list. Logarithmic and Bands come after the
// first three, which keep their indexes.
enum class SweepMode : std::int32_t {
    Smooth = 0,
    Stepped = 1,
    Constant = 2,
    Logarithmic = 3,  // rate = freqFrom · (freqTo/freqFrom)^u over the period
    Bands = 4,        // a staircase on the 1/N-octave mid-frequencies, stepTime each
};

// The bands per octave of the Bands mode in the dialog ("По третям октавы"). The
// record has no field for it: the dialog always plays thirds, and the renderer, which
// takes 1, 2, 3, 6, 12 or 24, passes its own N beside the record.
inline constexpr int kDialogBandsPerOctave = 3;

// Sixteen 32-bit fields in this order. Flags hold 0 or 1; any non-zero value means set.
struct SweepSettings {
    std::int32_t waveform;     // index of the waveform list: 0 sine .. 4 white, 5 pink, 6 brown noise
    float level;               // channel volume, fraction of full volume
    float sampleRate;          // Hz
    float pan;                 // -1 .. 1
    std::int32_t mode;         // SweepMode
    std::int32_t cyclic;       // flag: repeat the sweep
    float freqFrom;            // Hz
    float freqTo;              // Hz
    float duration;            // s, one sweep from start to end frequency
    std::int32_t dipsEnabled;  // flag
    float dipLevel;            // volume inside a dip, fraction of full volume
    float dipSpacing;          // Hz
    float dipWidth;            // Hz, full width of the window around each multiple
    std::int32_t stepByTime;   // flag: 1 steps of equal time, 0 of equal frequency
    float stepTime;            // s
    float stepFreq;            // Hz
};

static_assert(std::is_trivially_copyable_v<SweepSettings>);
static_assert(std::is_standard_layout_v<SweepSettings>);
static_assert(sizeof(SweepSettings) == 16 * 4);
static_assert(offsetof(SweepSettings, waveform) == 0);
static_assert(offsetof(SweepSettings, mode) == 16);
static_assert(offsetof(SweepSettings, freqFrom) == 24);
static_assert(offsetof(SweepSettings, dipsEnabled) == 36);
static_assert(offsetof(SweepSettings, stepFreq) == 60);

}  // namespace quorvel
