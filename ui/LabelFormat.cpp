#include "ui/LabelFormat.h"

#include <charconv>
#include <cmath>

namespace quorvel::ui {

std::string formatFixed(double value, int decimals) {
    // std::to_chars never consults the locale. It writes infinities as "inf" like
    // printf, but a NaN's sign is printf's business, so NaNs are spelled out here.
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    // Room for the largest double in fixed notation (309 digits) with sign and decimals.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return std::string();
    return std::string(buffer, result.ptr);
}

std::string formatLevelLabel(double volumePercent) {
    return formatFixed(volumePercent, 2) + " %";
}

std::string formatFrequencyLabel(double hertz) {
    return formatFixed(hertz, 1) + " Гц";
}

std::string formatPanLabel(double pan) { return formatFixed(pan, 2); }

std::string soundLostNotice() { return "нет звука"; }

std::string soundLostCaption(const std::string& caption) { return caption + " — " + soundLostNotice(); }

}  // namespace quorvel::ui
