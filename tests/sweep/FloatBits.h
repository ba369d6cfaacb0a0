// Bit-level float comparison for the sweep tests: results are fixed to the last bit,
// so equality means the same bits, except that any NaN equals any NaN.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace quorvel::test {

inline std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

inline bool sameFloat(float a, float b)
{
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return bits(a) == bits(b);
}

inline std::string describe(float v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g (0x%08x)", static_cast<double>(v),
                  static_cast<unsigned>(bits(v)));
    return buf;
}

}  // namespace quorvel::test

#define EXPECT_SAME_FLOAT(actual, expected)                                        \
    EXPECT_TRUE(::quorvel::test::sameFloat((actual), (expected)))                   \
        << #actual " is " << ::quorvel::test::describe(actual) << ", expected "     \
        << ::quorvel::test::describe(expected)
