// Filling SweepSettings from the raw states of the main dialog's controls. The dialog
// only collects the states; every rule of reading, falling back and scaling is here,
// so it is tested without a window.
#pragma once

#include <string>
#include <string_view>

#include "sweep/SweepSettings.h"

namespace quorvel {

// What the dialog reads from its controls when a sweep starts. Texts are the controls'
// whole window texts in UTF-8 (for an editable drop-down, the text of its edit field);
// indexes are the lists' selections; booleans are "the check state is checked".
struct ControlStates {
    int waveformIndex = 0;        // IDC_WAVEFORM
    std::string level;            // IDC_LEVEL, percent
    std::string sampleRate;       // IDC_SAMPLE_RATE, Hz
    std::string pan;              // IDC_PAN
    int modeIndex = 0;            // IDC_CHANGE_MODE
    bool cyclicChecked = false;   // IDC_CYCLIC
    std::string freqFrom;         // IDC_FREQ_FROM, Hz
    std::string freqTo;           // IDC_FREQ_TO, Hz
    std::string duration;         // IDC_DURATION, s
    bool dipsChecked = false;     // IDC_DIPS
    std::string dipLevel;         // IDC_DIP_LEVEL, percent
    std::string dipSpacing;       // IDC_DIP_SPACING, Hz
    std::string dipWidth;         // IDC_DIP_WIDTH, Hz
    bool stepByTimeExists = true; // the dialog has a control IDC_STEP_BY_TIME
    bool stepByTimeChecked = false;
    std::string stepTime;         // IDC_STEP_TIME, ms
    std::string stepFreq;         // IDC_STEP_FREQ, Hz
};

// The fallbacks, in the units typed, stored when a text holds no number and then
// scaled like a number read.
inline constexpr float kFallbackLevelPercent = 50.0f;
inline constexpr float kFallbackSampleRate = 44100.0f;
inline constexpr float kFallbackPan = 0.0f;
inline constexpr float kFallbackFreqFrom = 1.0f;
inline constexpr float kFallbackFreqTo = 22000.0f;
inline constexpr float kFallbackDuration = 10.0f;
inline constexpr float kFallbackDipLevelPercent = 25.0f;
inline constexpr float kFallbackDipSpacing = 4000.0f;
inline constexpr float kFallbackDipWidth = 4000.0f;  // not the 400 that the list offers
inline constexpr float kFallbackStepTimeMs = 200.0f;
inline constexpr float kFallbackStepFreq = 2000.0f;

// The number of text (readNumber), or fallback when it holds none. Unscaled.
float readNumberOr(std::string_view text, float fallback) noexcept;

// All sixteen fields, in field order. Each numeric field takes its fallback, then the
// number read from its text if there is one, then its scaling: level and dipLevel are
// divided by 100, stepTime by 1000, in double, and stored back as float. Nothing is
// clamped or compared. stepByTime is 1 when its radio button is checked or does not
// exist; the second radio button of the pair is never read.
SweepSettings fillSweepSettings(const ControlStates& controls) noexcept;

}  // namespace quorvel
