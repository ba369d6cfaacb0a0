#include "sweep/NumberReader.h"

#include <charconv>
#include <cstddef>
#include <limits>
#include <system_error>

namespace quorvel {
namespace {

// isspace in the "C" locale, spelled out: the library's isspace follows the process
// locale, and this reading must not.
constexpr bool isCSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// The decimal power of the leading significant digit of a mantissa that holds one, plus
// the exponent: its sign tells an overflow (the value is at least 1) from an underflow
// (it is below 1). The exponent saturates; no float is within reach of those bounds.
bool magnitudeAtLeastOne(std::string_view mantissa, std::string_view exponentDigits,
                         bool exponentNegative) noexcept
{
    bool seenPoint = false;
    bool seenNonZero = false;
    long long zerosAfterPoint = 0;
    long long integerDigitsFromLead = 0;
    for (char c : mantissa) {
        if (c == '.') {
            seenPoint = true;
            if (seenNonZero) break;
            continue;
        }
        if (!seenNonZero && c == '0') {
            if (seenPoint) ++zerosAfterPoint;
            continue;
        }
        seenNonZero = true;
        if (seenPoint) break;
        ++integerDigitsFromLead;
    }
    const long long lead = integerDigitsFromLead > 0 ? integerDigitsFromLead - 1 : -zerosAfterPoint - 1;

    constexpr long long kSaturation = 1'000'000'000'000LL;
    long long exponent = 0;
    for (char c : exponentDigits) {
        exponent = exponent * 10 + (c - '0');
        if (exponent > kSaturation) {
            exponent = kSaturation;
            break;
        }
    }
    return lead + (exponentNegative ? -exponent : exponent) >= 0;
}

// Where the parts of the leading number of a text lie; `found` is false when the
// mantissa holds no digit.
struct NumberSpan {
    bool found = false;
    bool negative = false;
    bool exponentNegative = false;
    std::size_t mantissaBegin = 0;
    std::size_t mantissaEnd = 0;
    std::size_t exponentDigitsBegin = 0;
    std::size_t end = 0;  // one past the number's last character
};

NumberSpan scanNumber(std::string_view text) noexcept
{
    NumberSpan span;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && isCSpace(text[i])) ++i;

    if (i < n && (text[i] == '+' || text[i] == '-')) {
        span.negative = text[i] == '-';
        ++i;
    }

    span.mantissaBegin = i;
    std::size_t digits = 0;
    while (i < n && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) return span;
    span.found = true;
    span.mantissaEnd = i;

    // The exponent belongs to the number only when a digit follows its marker and
    // optional sign; otherwise the number ends before the marker.
    span.end = span.mantissaEnd;
    span.exponentDigitsBegin = span.mantissaEnd;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool exponentNegative = false;
        if (j < n && (text[j] == '+' || text[j] == '-')) {
            exponentNegative = text[j] == '-';
            ++j;
        }
        if (j < n && isDigit(text[j])) {
            span.exponentNegative = exponentNegative;
            span.exponentDigitsBegin = j;
            while (j < n && isDigit(text[j])) ++j;
            span.end = j;
        }
    }
    return span;
}

}  // namespace

std::size_t numberLength(std::string_view text) noexcept
{
    const NumberSpan span = scanNumber(text);
    return span.found ? span.end : 0;
}

std::optional<float> readNumber(std::string_view text) noexcept
{
    const NumberSpan span = scanNumber(text);
    if (!span.found) return std::nullopt;
    const bool negative = span.negative;
    const bool exponentNegative = span.exponentNegative;
    const std::size_t mantissaBegin = span.mantissaBegin;
    const std::size_t mantissaEnd = span.mantissaEnd;
    const std::size_t exponentDigitsBegin = span.exponentDigitsBegin;
    const std::size_t end = span.end;

    // from_chars reads the checked pattern without its sign, independent of the locale,
    // and rounds straight to float. The sign is applied afterwards, which is exact.
    const std::string_view number = text.substr(mantissaBegin, end - mantissaBegin);
    float magnitude = 0.0f;
    const auto [ptr, ec] =
        std::from_chars(number.data(), number.data() + number.size(), magnitude,
                        std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        const std::string_view mantissa =
            text.substr(mantissaBegin, mantissaEnd - mantissaBegin);
        const std::string_view exponentDigits =
            end > exponentDigitsBegin
                ? text.substr(exponentDigitsBegin, end - exponentDigitsBegin)
                : std::string_view{};
        magnitude = magnitudeAtLeastOne(mantissa, exponentDigits, exponentNegative)
                        ? std::numeric_limits<float>::infinity()
                        : 0.0f;
    } else if (ec != std::errc() || ptr != number.data() + number.size()) {
        // The pattern was checked above, so from_chars takes all of it; anything else
        // would be a library fault, and reading nothing is then the honest result.
        return std::nullopt;
    }
    return negative ? -magnitude : magnitude;
}

}  // namespace quorvel
