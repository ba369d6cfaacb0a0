// The texts of the live display's labels: printf formats applied as in the "C" locale,
// whatever the process locale says, so the decimal separator is always '.'.
// Pure functions; the dialog calls them with the status values widened to double.
#pragma once

#include <string>

namespace quorvel::ui {

// `value` with exactly `decimals` digits after a '.', rounded as printf's "%.*f"
// rounds; nan and inf come out as printf writes them ("nan", "-nan", "inf", "-inf").
std::string formatFixed(double value, int decimals);

// "%.2f %%", e.g. "100.00 %": IDC_SHOW_LEVEL, the channel volume in percent.
std::string formatLevelLabel(double volumePercent);

// "%.1f Гц", e.g. "44100.0 Гц": IDC_SHOW_CHANNEL_FREQ and IDC_SHOW_RATE. UTF-8.
std::string formatFrequencyLabel(double hertz);

// "%.2f", e.g. "0.00": IDC_SHOW_PAN.
std::string formatPanLabel(double pan);

// What IDC_SHOW_RATE shows in place of the rate while the sound device's stream is
// lost and being reopened: "нет звука". UTF-8.
std::string soundLostNotice();

// The window's caption while the sound is lost: `caption` followed by " — нет звука".
std::string soundLostCaption(const std::string& caption);

}  // namespace quorvel::ui
