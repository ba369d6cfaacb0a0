// The live display's texts: the printf formats as the "C" locale writes them, whatever
// the process locale is.
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestPlatform.h"
#include "ui/LabelFormat.h"

namespace quorvel::ui {
namespace {

struct FixedCase {
    double value;
    int decimals;
    const char* expected;
};

// Rounding as printf rounds the exact binary value: halfway cases that are exact in
// binary go to even, others go to the nearer side of their true value.
constexpr FixedCase kFixedCases[] = {
    {100.0, 2, "100.00"},
    {0.0, 2, "0.00"},
    {-0.0, 2, "-0.00"},
    {44100.0, 1, "44100.0"},
    {0.125, 2, "0.12"},
    {0.375, 2, "0.38"},
    {2.5, 0, "2"},
    {0.15, 1, "0.1"},   // 0.1499999999999999944...
    {0.35, 1, "0.3"},   // 0.3499999999999999778...
    {-0.5, 2, "-0.50"},
    {1.05, 1, "1.1"},   // 1.0500000000000000444...
    {21999.999, 1, "22000.0"},
    {1e20, 1, "100000000000000000000.0"},
};

TEST(FormatFixed, RoundsAsPrintfDoes) {
    for (const auto& c : kFixedCases) {
        EXPECT_EQ(formatFixed(c.value, c.decimals), c.expected) << c.value;
    }
}

TEST(FormatFixed, AgreesWithPrintfInTheCLocaleOverWidenedFloats) {
    // Values the status really carries: floats, widened to double.
    const float values[] = {0.0f, 0.3f, 99.99f, 100.0f, 440.0f, 1234.5677f, -1.0f, 0.5f,
                            21999.95f, 1e-3f, 3.4e38f, -7.25e-5f};
    for (float value : values) {
        for (int decimals : {1, 2}) {
            char expected[132];
            std::snprintf(expected, sizeof expected, "%.*f", decimals, static_cast<double>(value));
            EXPECT_EQ(formatFixed(value, decimals), expected) << value;
        }
    }
}

TEST(FormatFixed, WritesNonFiniteValuesAsPrintf) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(formatFixed(inf, 2), "inf");
    EXPECT_EQ(formatFixed(-inf, 1), "-inf");
    EXPECT_EQ(formatFixed(nan, 2), "nan");
    EXPECT_EQ(formatFixed(std::copysign(nan, -1.0), 2), "-nan");
}

TEST(LabelFormats, EachLabelHasItsFormat) {
    EXPECT_EQ(formatLevelLabel(100.0), "100.00 %");
    EXPECT_EQ(formatLevelLabel(25.0f), "25.00 %");
    EXPECT_EQ(formatFrequencyLabel(44100.0), "44100.0 Гц");
    EXPECT_EQ(formatFrequencyLabel(1000.0), "1000.0 Гц");
    // 1.05f is 1.0499999523..., so the widened value rounds down.
    EXPECT_EQ(formatFrequencyLabel(static_cast<double>(1.05f)), "1.0 Гц");
    EXPECT_EQ(formatPanLabel(0.0), "0.00");
    EXPECT_EQ(formatPanLabel(-1.0), "-1.00");
    EXPECT_EQ(soundLostNotice(), "нет звука");
    EXPECT_EQ(soundLostCaption("Quorvel"), "Quorvel — нет звука");
}

// Restores the process locale when a test ends.
class RussianLocale : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = std::setlocale(LC_ALL, nullptr);
        if (!testsupport::useRussianLocale()) GTEST_SKIP() << "no Russian locale is installed";
        // The locale must really use a comma, or the test would prove nothing.
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        ASSERT_STREQ(probe, "1,5");
    }
    void TearDown() override { std::setlocale(LC_ALL, m_saved.c_str()); }

private:
    std::string m_saved;
};

TEST_F(RussianLocale, LabelsKeepTheDecimalPoint) {
    EXPECT_EQ(formatLevelLabel(100.0), "100.00 %");
    EXPECT_EQ(formatFrequencyLabel(44100.0), "44100.0 Гц");
    EXPECT_EQ(formatPanLabel(-0.5), "-0.50");
    EXPECT_EQ(formatFrequencyLabel(static_cast<double>(1234.5677f)), "1234.6 Гц");
    EXPECT_EQ(formatFixed(0.125, 2), "0.12");
}

}  // namespace
}  // namespace quorvel::ui
