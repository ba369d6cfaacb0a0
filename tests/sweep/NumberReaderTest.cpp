#include "sweep/NumberReader.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/sweep/FloatBits.h"
#include "tests/support/TestPlatform.h"

namespace quorvel {
namespace {

using test::bits;

constexpr float kInf = std::numeric_limits<float>::infinity();

struct ReadCase {
    std::string text;
    std::optional<float> expected;
};

std::ostream& operator<<(std::ostream& os, const ReadCase& c)
{
    return os << '"' << c.text << '"';
}

void expectRead(const std::string& text, std::optional<float> expected)
{
    const std::optional<float> got = readNumber(text);
    ASSERT_EQ(got.has_value(), expected.has_value()) << "text \"" << text << '"';
    if (expected) {
        EXPECT_SAME_FLOAT(*got, *expected) << " for text \"" << text << '"';
    }
}

class ReadNumberTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadNumberTable, ReadsTheLeadingDecimalNumber)
{
    expectRead(GetParam().text, GetParam().expected);
}

const ReadCase kReadCases[] = {
    // Plain numbers and what follows them.
    {"80.0", 80.0f},
    {"75 %", 75.0f},
    {"12abc", 12.0f},
    {"1,5", 1.0f},
    {"1.5.6", 1.5f},
    {"1..5", 1.0f},
    {"48000 Hz", 48000.0f},
    {"0.1", 0.1f},
    {"000000000000000000000000000000000000000007", 7.0f},
    // Signs, and the sign of zero kept.
    {"-20", -20.0f},
    {"+7", 7.0f},
    {"-0", -0.0f},
    {"-0.0e5", -0.0f},
    {"0", 0.0f},
    // The point may stand before or after the digits.
    {".5", 0.5f},
    {"-.25", -0.25f},
    {"3.", 3.0f},
    {"1.e2", 100.0f},
    // Exponents; a marker with no digit after it is not part of the number.
    {" 2e3", 2000.0f},
    {"2.5E-1", 0.25f},
    {"2.5e+3x", 2500.0f},
    {"1e", 1.0f},
    {"1e+", 1.0f},
    {"1E-", 1.0f},
    {"1ex", 1.0f},
    {"7e+x", 7.0f},
    {".5e", 0.5f},
    {"1e2e3", 100.0f},
    {"1e-2.5", 0.01f},
    // White space: exactly the C locale's six characters are skipped.
    {"\t\n\v\f\r 42", 42.0f},
    {"\xC2\xA0" "5", std::nullopt},  // a no-break space is not white space
    {"- 5", std::nullopt},
    // No digit in the mantissa: nothing is read.
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"abc", std::nullopt},
    {".", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {"+.", std::nullopt},
    {"-.e5", std::nullopt},
    {"e5", std::nullopt},
    {"--5", std::nullopt},
    {"+-5", std::nullopt},
    {",5", std::nullopt},
    // inf, nan and hexadecimal forms are not numbers.
    {"inf", std::nullopt},
    {"-inf", std::nullopt},
    {"INFINITY", std::nullopt},
    {"nan", std::nullopt},
    {"NAN(123)", std::nullopt},
    {"0x10", 0.0f},
    {"0x1p3", 0.0f},
    {"-0X1A", -0.0f},
    // Beyond the float range: infinities and zeros of the number's sign.
    {"1e39", kInf},
    {"-1e39", -kInf},
    {"3.4028235e38", std::numeric_limits<float>::max()},
    {"3.40282357e38", kInf},
    {"1e999999999999999999999999", kInf},
    {"0.000000000000000000000000000000000000000000000000001e60", 1e9f},
    {"1e-50", 0.0f},
    {"-1e-50", -0.0f},
    {"7e-46", 0.0f},
    {"0e999999999999999999", 0.0f},
    {"0.0e-999999999999999999", 0.0f},
    // Denormals.
    {"1e-45", std::numeric_limits<float>::denorm_min()},
    {"8e-46", std::numeric_limits<float>::denorm_min()},
    {"1e-39", std::bit_cast<float>(0x000ae398u)},
    // Ties round to even.
    {"16777217", 16777216.0f},
    {"16777219", 16777220.0f},
    {"1.000000059604644775390625", 1.0f},
    {"1.000000178813934326171875", 1.0000002384185791f},
};

INSTANTIATE_TEST_SUITE_P(Texts, ReadNumberTable, ::testing::ValuesIn(kReadCases));

// Rounding goes straight to float. Through double first, this text would land exactly
// on the halfway point between 1 and the next float and then tie to even, giving 1.
// What a command line checks: the number is the whole text only when its length is
// the text's.
TEST(NumberLength, CountsTheCharactersTheNumberTakes)
{
    const struct {
        const char* text;
        std::size_t length;
    } cases[] = {
        {"", 0},      {"abc", 0},  {"-", 0},     {".", 0},      {"+.", 0},    {"inf", 0},
        {"80", 2},    {"80%", 2},  {"75 %", 2},  {" 2e3", 4},   {"2e3 ", 3},  {"1e", 1},
        {"1e+", 1},   {"1e+5", 4}, {"1,5", 1},   {"-.25", 4},   {"0x10", 1},  {"12abc", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numberLength(c.text), c.length) << '"' << c.text << '"';
    }
}

TEST(ReadNumber, RoundsStraightToFloatNotThroughDouble)
{
    const std::string text = "1.00000005960464477539062500000000001";
    ASSERT_EQ(bits(static_cast<float>(1.00000005960464477539062500000000001)),
              bits(1.0f))
        << "the case must be one that double rounding gets wrong";
    expectRead(text, std::bit_cast<float>(0x3f800001u));
}

// Digits far beyond what a float holds still decide the rounding.
TEST(ReadNumber, LongDigitStringsRoundCorrectly)
{
    const std::string halfway = "1.000000059604644775390625";
    const std::string zeros(600, '0');
    expectRead(halfway + zeros, 1.0f);
    expectRead(halfway + zeros + "1", std::bit_cast<float>(0x3f800001u));
    expectRead("0." + zeros + "15e601", 1.5f);
    expectRead("1" + zeros + "e-600", 1.0f);
    expectRead("1" + zeros + "5", kInf);
}

// Restores the C locale however the test ends.
struct LocaleGuard {
    ~LocaleGuard() { std::setlocale(LC_ALL, "C"); }
};

TEST(ReadNumber, IgnoresTheProcessLocale)
{
    LocaleGuard guard;
    if (testsupport::useRussianLocale() == nullptr) {
        GTEST_SKIP() << "no Russian locale is installed";
    }
    ASSERT_STREQ(std::localeconv()->decimal_point, ",")
        << "the locale in effect must use the comma";
    expectRead("1,5", 1.0f);
    expectRead("2.5", 2.5f);
    expectRead(" 2e3", 2000.0f);
    expectRead("-0.125", -0.125f);
    expectRead("1.00000005960464477539062500000000001", std::bit_cast<float>(0x3f800001u));
}

// The C library's strtof in the "C" locale: strtof_l with a "C" locale object on POSIX.
// MinGW-w64's runtime has no strtof with a locale argument, so there its own strtof runs
// while the process locale is "C" (valid() tells whether it is).
class CLocaleConversion {
public:
#ifdef _WIN32
    CLocaleConversion() = default;
    float operator()(const char* text, char** end) const { return std::strtof(text, end); }
    bool valid() const
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        return current != nullptr && std::string(current) == "C";
    }
#else
    CLocaleConversion() : m_locale(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {}
    ~CLocaleConversion() { if (m_locale) freelocale(m_locale); }
    float operator()(const char* text, char** end) const { return strtof_l(text, end, m_locale); }
    bool valid() const { return m_locale != nullptr; }

private:
    locale_t m_locale;
#endif

public:
    CLocaleConversion(const CLocaleConversion&) = delete;
    CLocaleConversion& operator=(const CLocaleConversion&) = delete;
};

// Random texts that follow the pattern, with white space before and other text after,
// read as the C library's own conversion in a "C" locale object reads them. That
// conversion accepts more forms (inf, nan, hexadecimal), which the generator never
// makes, so on these texts the two rules are the same.
TEST(ReadNumber, MatchesTheCLocaleConversionOnRandomTexts)
{
    CLocaleConversion toFloat;
    ASSERT_TRUE(toFloat.valid());

    std::mt19937_64 rng(20261218);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* const spaces[] = {"", " ", "\t", "  \n", "\r\v\f"};
    const char* const tails[] = {"", " ", ",5", "%", "e", "e+", "E-", ".", "abc", ".5.5", "e+x"};
    auto digitRun = [&](int maxLength) {
        std::string s;
        const int length = pick(maxLength + 1);
        for (int i = 0; i < length; ++i) s += static_cast<char>('0' + pick(10));
        return s;
    };

    for (int i = 0; i < 200000; ++i) {
        std::string number;
        const int sign = pick(3);
        if (sign == 1) number.push_back('-');
        if (sign == 2) number.push_back('+');
        const int lengthClass = pick(10);
        const int maxDigits = lengthClass < 7 ? 9 : (lengthClass < 9 ? 25 : 120);
        std::string whole = digitRun(maxDigits);
        std::string fraction;
        const bool point = pick(2) == 0;
        if (point) fraction = digitRun(maxDigits);
        if (whole.empty() && fraction.empty()) whole = std::string(1, static_cast<char>('0' + pick(10)));
        number += whole;
        if (point) number += "." + fraction;
        if (pick(2) == 0) {
            number += pick(2) ? "e" : "E";
            const int sign = pick(3);
            if (sign == 1) number += "+";
            if (sign == 2) number += "-";
            const int exponentClass = pick(10);
            const int exponent = exponentClass < 8 ? pick(60) : pick(1000);
            number += std::to_string(exponent);
        }
        const std::string text = std::string(spaces[pick(5)]) + number + tails[pick(11)];

        char* numberEnd = nullptr;
        const float expected = toFloat(text.c_str(), &numberEnd);
        ASSERT_EQ(numberLength(text), static_cast<std::size_t>(numberEnd - text.c_str())) << "text \"" << text << '"';
        const std::optional<float> got = readNumber(text);
        ASSERT_TRUE(got.has_value()) << "text \"" << text << '"';
        ASSERT_EQ(bits(*got), bits(expected))
            << "text \"" << text << "\": got " << test::describe(*got) << ", expected "
            << test::describe(expected);
    }
}

}  // namespace
}  // namespace quorvel
