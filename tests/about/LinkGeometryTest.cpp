// Fitting a label to its text, and the colour it shows, on plain values.
#include <gtest/gtest.h>

#include "ui/LinkLabel.h"

namespace quorvel::ui {
namespace {

// Checks the plain functions and constants behind a link label without opening a window.
// fitRectToText turns a rectangle, a text size and style bits into a new rectangle, and each
// FitCase row carries those inputs with the result that the parameterised test compares edge by
// edge. Right and bottom edges are exclusive, so a left of 35 and a right of 85 make a width of
// 50. The remaining tests fix which state colour wins and the exact values of the three default
// colours.
struct FitCase {
    const char* name;
    LinkRect rect;
    int textWidth, textHeight;
    unsigned style;
    LinkRect fitted;
};

// googletest finds this by argument-dependent lookup, so a failing case is reported by its name
// instead of a dump of its bytes.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class FitRectToText : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitRectToText, FollowsTheAlignmentBits)
{
    const FitCase& c = GetParam();
    const LinkRect fitted = fitRectToText(c.rect, c.textWidth, c.textHeight, c.style);
    EXPECT_EQ(fitted.left, c.fitted.left);
    EXPECT_EQ(fitted.top, c.fitted.top);
    EXPECT_EQ(fitted.right, c.fitted.right);
    EXPECT_EQ(fitted.bottom, c.fitted.bottom);
}

// In centre_even the rectangle is 100 wide and the text 50, so 25 comes off each side: 35 and 85.
// The bottom follows the text height, 20 + 13 = 33, unless kLinkCenterImage is set; then the spare
// 16 - 13 = 3 is halved to 1, giving 21 and 35.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitRectToText,
    ::testing::Values(
        FitCase{"centre_even", {10, 20, 110, 36}, 50, 13, kLinkCenter, {35, 20, 85, 33}},
        // An odd difference leaves the label one pixel wider than its text.
        FitCase{"centre_odd", {10, 20, 111, 36}, 50, 13, kLinkCenter, {35, 20, 86, 33}},
        // A text wider than the rectangle: the half is negative, truncated toward zero.
        FitCase{"centre_wider_text", {10, 20, 50, 30}, 61, 13, kLinkCenter, {0, 20, 60, 33}},
        FitCase{"centre_wider_text_even", {10, 20, 50, 30}, 60, 13, kLinkCenter, {0, 20, 60, 33}},
        FitCase{"right", {10, 20, 110, 36}, 30, 13, kLinkRight, {80, 20, 110, 33}},
        FitCase{"right_wider_text", {10, 20, 110, 36}, 130, 13, kLinkRight, {-20, 20, 110, 33}},
        FitCase{"left", {10, 20, 110, 36}, 30, 13, 0, {10, 20, 40, 33}},
        // Centre wins over right when both bits are set.
        FitCase{"centre_and_right", {10, 20, 110, 36}, 50, 13, kLinkCenter | kLinkRight, {35, 20, 85, 33}},
        FitCase{"centre_image_odd", {10, 20, 110, 36}, 30, 13, kLinkCenterImage, {10, 21, 40, 35}},
        FitCase{"centre_image_taller_text", {10, 20, 110, 30}, 30, 13, kLinkCenterImage, {10, 19, 40, 31}},
        FitCase{"centre_image_taller_text_odd", {10, 20, 110, 30}, 30, 15, kLinkCenterImage | kLinkCenter,
                {45, 18, 75, 32}},
        FitCase{"negative_coordinates", {-40, -10, -10, 0}, 10, 8, kLinkCenter, {-30, -10, -20, -2}},
        FitCase{"empty_text", {10, 20, 110, 36}, 0, 0, kLinkCenter, {60, 20, 60, 20}}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// The first flag is hover and the second is visited. Three distinct colours make a swapped
// argument show up.
TEST(ChooseLinkColour, HoverBeatsVisitedBeatsNormal)
{
    const wxColour normal(1, 2, 3), visited(4, 5, 6), hover(7, 8, 9);
    EXPECT_EQ(chooseLinkColour(false, false, normal, visited, hover), normal);
    EXPECT_EQ(chooseLinkColour(false, true, normal, visited, hover), visited);
    EXPECT_EQ(chooseLinkColour(true, false, normal, visited, hover), hover);
    EXPECT_EQ(chooseLinkColour(true, true, normal, visited, hover), hover);
}

TEST(LinkColours, AreTheLinkRgbValues)
{
    EXPECT_EQ(kLinkNormalColour, wxColour(0, 0, 238));
    EXPECT_EQ(kLinkVisitedColour, wxColour(85, 26, 139));
    EXPECT_EQ(kLinkHoverColour, wxColour(0, 0, 139));
}

}  // namespace
}  // namespace quorvel::ui
