#include "ReferenceNumber.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace quorvel::fuzz {

std::optional<float> referenceNumber(std::string_view text)
{
    // The conversion stops at the first NUL; so does the reader, for which a NUL is
    // neither white space nor part of a number.
    const std::string s(text);
    const char* begin = s.c_str();
    char* end = nullptr;
#ifdef _WIN32
    // MinGW-w64's runtime has no strtof with a locale argument: its own strtof, in the
    // "C" locale that a replay never leaves.
    const float value = std::strtof(begin, &end);
#else
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const float value = strtof_l(begin, &end, cLocale);
#endif
    if (end == begin) return std::nullopt;

    const char* p = begin;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // inf, infinity, nan and nan(...) in any case: no number at all.
    if (*p == 'i' || *p == 'I' || *p == 'n' || *p == 'N') return std::nullopt;
    // A hexadecimal form: only its leading zero is a decimal number.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return negative ? -0.0f : 0.0f;
    return value;
}

std::string describe(std::optional<float> value)
{
    if (!value) return "nothing";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.9g (0x%08x)", static_cast<double>(*value),
                  static_cast<unsigned>(std::bit_cast<std::uint32_t>(*value)));
    return buf;
}

}  // namespace quorvel::fuzz
