// LinkLabel in a real window: preparation, fitting, font, hover, click and its reports.
#include <memory>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/tooltip.h>

#include "tests/about/AboutGuiSupport.h"

#ifdef __WXMSW__
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <wx/msw/wrapwin.h>
#endif
#include "ui/LinkLabel.h"
#include "ui/NaturalSize.h"
#include "ui/MessageBoxes.h"

namespace quorvel::ui {
namespace {

using namespace about_testing;

// Shared by all labels here, even when a test makes several; the tests reach them through
// references and not by id.
constexpr int kLinkId = 1022;

class LinkLabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "links", wxPoint(50, 50), wxSize(500, 200));
        // A frame stretches a sole child over its client area; the panel takes that.
        m_panel = new wxPanel(m_frame);
        // A known plain background, against which the drawing test measures ink.
        m_panel->SetBackgroundColour(*wxWHITE);
        // Set before any label is made, because a label takes its font from the panel; the font
        // test relies on the 12 points.
        m_panel->SetFont(wxFont(wxFontInfo(12).FaceName("DejaVu Sans")));
        m_frame->Show();
        ASSERT_TRUE(pumpUntil([&] { return m_frame->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        // Takes the panel and its labels along, and the pump lets the postponed deletion happen
        // before the next test.
        m_frame->Destroy();
        pumpFor(std::chrono::milliseconds(10));
    }

    // The panel owns the label, so the reference stays valid until TearDown and must not be
    // deleted. The label has already fitted itself when this returns, so its rectangle is usually
    // smaller than the one passed in.
    LinkLabel& make(const wxString& text, const wxString& address = wxString(), unsigned alignment = kLinkCenter,
                    const wxRect& rect = wxRect(20, 30, 400, 40))
    {
        return *new LinkLabel(m_panel, kLinkId, text, rect.GetPosition(), rect.GetSize(), alignment, address);
    }

    // The text's size in `font` as it draws, measured by another window than the label.
    wxSize extentOf(const wxString& text, const wxFont& font)
    {
        return drawnTextExtent(*m_panel, text, font);
    }

    wxFrame* m_frame = nullptr;
    wxPanel* m_panel = nullptr;
};

TEST_F(LinkLabelTest, NeedsOnlyOneOfTextAndAddress)
{
    LinkLabel& onlyAddress = make("", "https://www.example.org/");
    EXPECT_EQ(onlyAddress.GetLabel(), "https://www.example.org/");
    EXPECT_EQ(onlyAddress.address(), "https://www.example.org/");

    // With just a text, the same string serves as address and tooltip, its double space included.
    LinkLabel& onlyText = make("www:  www.example.org");
    EXPECT_EQ(onlyText.address(), "www:  www.example.org");
    // Checked first, so that a missing tooltip is reported as such and not as a wrong text.
    ASSERT_NE(onlyText.GetToolTip(), nullptr);
    EXPECT_EQ(onlyText.GetToolTipText(), "www:  www.example.org");

    LinkLabel& both = make("E-mail:  a@example.org", "mailto:a@example.org");
    EXPECT_EQ(both.GetLabel(), "E-mail:  a@example.org");
    EXPECT_EQ(both.address(), "mailto:a@example.org");
}

TEST_F(LinkLabelTest, SetAddressKeepsTheTextAndMovesTheTooltip)
{
    LinkLabel& label = make("E-mail:  a@example.org");
    // Quotes, angle brackets, spaces and Cyrillic letters must all come back unchanged: the
    // address is kept and shown as given, and encoding waits until the click.
    const wxString target = wxString::FromUTF8("mailto:\"A B\"<a@example.org>?subject=\"Программа Quorvel\"");
    label.setAddress(target);
    EXPECT_EQ(label.address(), target);
    EXPECT_EQ(label.GetLabel(), "E-mail:  a@example.org");
    EXPECT_EQ(label.GetToolTipText(), target);
}

TEST_F(LinkLabelTest, FontIsTheControlsOwnWithTheUnderline)
{
    LinkLabel& label = make("www:  www.example.org");
    const wxFont font = label.GetFont();
    EXPECT_TRUE(font.GetUnderlined());
    EXPECT_TRUE(label.isUnderlined());
    EXPECT_EQ(font.GetPointSize(), 12);
    EXPECT_EQ(font.GetFaceName(), m_panel->GetFont().GetFaceName());

    // Dropping the underline must leave the rest of the font alone, hence the second look at the
    // size.
    label.setUnderlined(false);
    EXPECT_FALSE(label.isUnderlined());
    EXPECT_FALSE(label.GetFont().GetUnderlined());
    EXPECT_EQ(label.GetFont().GetPointSize(), 12);
}

TEST_F(LinkLabelTest, IsFittedToItsTextByItsAlignment)
{
    const wxString text = "www:  www.example.org";
    // An odd width, so that centring may have a spare pixel to place, depending on the text's
    // width.
    const wxRect rect(20, 30, 401, 40);
    // The last case passes neither alignment flag.
    for (const unsigned alignment : {kLinkCenter, kLinkRight, 0u}) {
        SCOPED_TRACE(alignment);
        LinkLabel& label = make(text, wxString(), alignment, rect);
        const wxSize extent = extentOf(text, label.GetFont());
        ASSERT_GT(extent.GetWidth(), 0);
        // LinkRect holds edges, with right and bottom just past the area: 20 + 401 gives 421.
        // wxRect's own GetRight would give 420, one pixel short.
        const LinkRect expected = fitRectToText({rect.GetLeft(), rect.GetTop(), rect.GetLeft() + rect.GetWidth(),
                                                 rect.GetTop() + rect.GetHeight()},
                                                extent.GetWidth(), extent.GetHeight(), alignment);
        EXPECT_EQ(label.GetRect(), wxRect(wxPoint(expected.left, expected.top),
                                          wxSize(expected.right - expected.left, expected.bottom - expected.top)));
        EXPECT_EQ(label.GetSize().GetHeight(), extent.GetHeight());
        // Alignment acts horizontally only; the label shrinks in height but keeps its top.
        EXPECT_EQ(label.GetPosition().y, rect.GetTop());
    }
}

TEST_F(LinkLabelTest, CentredLabelIsAsWideAsItsTextPlusTheOddPixel)
{
    const wxString text = "E-mail:  support@example.org";
    // Lends its underlined font for measuring, so that the rectangles below can be made an exact
    // number of pixels wider than the text.
    LinkLabel& probe = make(text);
    const int textWidth = extentOf(text, probe.GetFont()).GetWidth();
    for (const int extra : {40, 41}) {
        const wxRect rect(10, 5, textWidth + extra, 30);
        LinkLabel& label = make(text, wxString(), kLinkCenter, rect);
        EXPECT_EQ(label.GetSize().GetWidth(), textWidth + extra % 2);
        // Both cases start at 10 + 20 = 30. With 40 spare pixels the label is as wide as its text;
        // with 41 it is one wider, and 20 remain on the right either way.
        EXPECT_EQ(label.GetPosition().x, 10 + extra / 2);
    }
    // Fitting again changes nothing, and without fitting the label keeps its rectangle.
    const wxRect before = probe.GetRect();
    // Fitting an already fitted label must be stable, or each further call would shift or shrink
    // it a little more.
    probe.setFitToText(true);
    EXPECT_EQ(probe.GetRect(), before);
    LinkLabel& unfitted = make(text);
    // Construction has already fitted this label, so fitting is switched off first and the full
    // rectangle restored after it. The new address then must not fit it again.
    unfitted.setFitToText(false);
    unfitted.SetSize(wxRect(20, 30, 400, 40));
    unfitted.setAddress("https://www.example.org/");
    EXPECT_EQ(unfitted.GetRect(), wxRect(20, 30, 400, 40));
}

TEST_F(LinkLabelTest, HoverFollowsTheMouseThroughTheCapture)
{
    LinkLabel& label = make("www:  www.example.org");
    EXPECT_EQ(label.currentColour(), kLinkNormalColour);

    // The first move inside takes the mouse capture, which is what lets the label hear of moves
    // beyond its own edges.
    sendMouse(label, wxEVT_MOTION, wxPoint(3, 3));
    EXPECT_TRUE(label.isHot());
    EXPECT_TRUE(label.HasCapture());
    EXPECT_EQ(label.currentColour(), kLinkHoverColour);

    sendMouse(label, wxEVT_MOTION, wxPoint(5, 4));
    EXPECT_TRUE(label.isHot());
    EXPECT_TRUE(label.HasCapture());

    // A negative x lies left of the label; a real mouse there would reach it only through the
    // capture. The label cools down and gives the capture back.
    sendMouse(label, wxEVT_MOTION, wxPoint(-4, 3));
    EXPECT_FALSE(label.isHot());
    EXPECT_FALSE(label.HasCapture());
    EXPECT_EQ(label.currentColour(), kLinkNormalColour);

    // Hovering takes precedence over visited, and leaving must bring back the visited colour, not
    // the normal one.
    label.setFollowed(true);
    sendMouse(label, wxEVT_MOTION, wxPoint(2, 2));
    EXPECT_EQ(label.currentColour(), kLinkHoverColour);
    sendMouse(label, wxEVT_MOTION, wxPoint(2, label.GetClientSize().GetHeight() + 3));
    EXPECT_EQ(label.currentColour(), kLinkVisitedColour);
    EXPECT_FALSE(label.HasCapture());
}

TEST_F(LinkLabelTest, SuccessfulClickLeavesTheLabelVisitedAndKeepsTheCapture)
{
    LinkHooksRecorder hooks;
    // The label has to accept 42 as success, although it is given here as a plain number.
    hooks.launcher.shellResult = 42;
    LinkLabel& label = make("E-mail:  a@example.org", "mailto:\"A B\"<a@example.org>");

    sendMouse(label, wxEVT_MOTION, wxPoint(2, 2));
    sendMouse(label, wxEVT_LEFT_DOWN, wxPoint(2, 2));
    // The quotes become %22, the space %20 and the angle brackets %3C and %3E, while the colon and
    // the at sign pass unchanged.
    EXPECT_EQ(hooks.launcher.shellOpens, std::vector<std::string>{"mailto:%22A%20B%22%3Ca@example.org%3E"});
    EXPECT_TRUE(label.isFollowed());
    // The click ends the hot state without releasing the capture, so the two disagree until the
    // mouse moves again.
    EXPECT_FALSE(label.isHot());
    EXPECT_TRUE(label.HasCapture());
    EXPECT_EQ(label.currentColour(), kLinkVisitedColour);
    EXPECT_EQ(hooks.beeps, 0);
    EXPECT_TRUE(hooks.boxes.empty());

    // The kept capture: the next move makes the label hot wherever it is, the one
    // after it clears it again outside.
    const wxPoint outside(label.GetClientSize().GetWidth() + 10, 2);
    sendMouse(label, wxEVT_MOTION, outside);
    EXPECT_TRUE(label.isHot());
    EXPECT_TRUE(label.HasCapture());
    sendMouse(label, wxEVT_MOTION, outside);
    EXPECT_FALSE(label.isHot());
    EXPECT_FALSE(label.HasCapture());
    EXPECT_EQ(label.currentColour(), kLinkVisitedColour);
}

TEST_F(LinkLabelTest, FailureWithoutAssociationBeepsAndShowsTheShellsCode)
{
    LinkHooksRecorder hooks;
    hooks.launcher.shellResult = kErrorNoAssociation;
    LinkLabel& label = make("www:  www.example.org", "https://www.example.org/");

    sendMouse(label, wxEVT_LEFT_DOWN, wxPoint(2, 2));
    EXPECT_FALSE(label.isFollowed());
    EXPECT_EQ(hooks.beeps, 1);
    ASSERT_EQ(hooks.boxes.size(), 1u);
    EXPECT_EQ(hooks.boxes[0].message,
              "Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename extension.");
    EXPECT_EQ(hooks.boxes[0].caption, applicationName());
    // Pins the caption to the name of this test program; renaming the program means changing this
    // text.
    EXPECT_EQ(hooks.boxes[0].caption, "quorvel_about_gui_tests");
    // The report belongs to the top-level frame, not to the panel that is the label's direct
    // parent.
    EXPECT_EQ(hooks.boxes[0].parent, m_frame);
    // The launcher offered no web page command, so there was nothing to fall back on.
    EXPECT_TRUE(hooks.launcher.runs.empty());
}

TEST_F(LinkLabelTest, FailedClickClearsAnEarlierVisit)
{
    LinkHooksRecorder hooks;
    LinkLabel& label = make("www:  www.example.org", "https://www.example.org/");
    // A first click that succeeds, so that there is a visit for the second one to clear.
    hooks.launcher.shellResult = kOpenSucceeded;
    sendMouse(label, wxEVT_LEFT_DOWN, wxPoint(2, 2));
    ASSERT_TRUE(label.isFollowed());

    // The shell fails, the association's command is found but cannot run.
    hooks.launcher.shellResult = kErrorNoAssociation;
#ifdef __WXMSW__
    // Here the address goes in place of %1, on other systems in place of %u.
    hooks.launcher.command = "missing-browser --new-window %1 --x";
#else
    hooks.launcher.command = "missing-browser --new-window %u --x";
#endif
    hooks.launcher.runResult = kErrorFileNotFound;
    sendMouse(label, wxEVT_LEFT_DOWN, wxPoint(2, 2));
    EXPECT_FALSE(label.isFollowed());
    EXPECT_EQ(label.currentColour(), kLinkNormalColour);
    ASSERT_EQ(hooks.launcher.runs.size(), 1u);
    // The command is cut at its placeholder: the space before it stays, and everything from the
    // placeholder on, --x included, is dropped. The address travels separately as the second
    // argument.
    EXPECT_EQ(hooks.launcher.runs[0].first, "missing-browser --new-window ");
    EXPECT_EQ(hooks.beeps, 1);
    ASSERT_EQ(hooks.boxes.size(), 1u);
    // Once the fallback has been tried, its error is the one reported, in place of the shell's
    // missing association.
    EXPECT_EQ(hooks.boxes[0].message, "Unable to open hyperlink:\n\nThe specified file was not found.");
}

TEST_F(LinkLabelTest, PressOutsideThroughTheCaptureOpensNothing)
{
    LinkHooksRecorder hooks;
    LinkLabel& label = make("www:  www.example.org", "https://www.example.org/");
    // Gains the capture first, without which a press outside would not reach the label.
    sendMouse(label, wxEVT_MOTION, wxPoint(2, 2));
    ASSERT_TRUE(label.HasCapture());
    sendMouse(label, wxEVT_LEFT_DOWN, wxPoint(-20, 2));
    EXPECT_TRUE(hooks.launcher.shellOpens.empty());
    // Such a press is treated like leaving: it cools the label and gives up the capture, and no
    // failure is reported.
    EXPECT_FALSE(label.isHot());
    EXPECT_FALSE(label.HasCapture());
    EXPECT_EQ(hooks.beeps, 0);
}

TEST_F(LinkLabelTest, PaletteAndCursor)
{
    LinkLabel& label = make("www:  www.example.org");
    EXPECT_EQ(label.rgbNormal(), kLinkNormalColour);
    EXPECT_EQ(label.rgbVisited(), kLinkVisitedColour);
    EXPECT_EQ(label.rgbHover(), kLinkHoverColour);

    // The null hover colour asks for the system's highlight colour; the other two are taken as
    // given.
    label.setPalette(wxColour(1, 2, 3), wxColour(4, 5, 6), wxNullColour);
    EXPECT_EQ(label.rgbNormal(), wxColour(1, 2, 3));
    EXPECT_EQ(label.rgbVisited(), wxColour(4, 5, 6));
    EXPECT_EQ(label.rgbHover(), wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    // The new palette counts at once, without a mouse event in between.
    EXPECT_EQ(label.currentColour(), wxColour(1, 2, 3));

#ifndef __WXMSW__  // on Windows the hand comes from the help viewer (below)
    EXPECT_TRUE(label.handCursor().IsOk());
    const wxCursor cross(wxCURSOR_CROSS);
    label.setHandCursor(cross);
    // IsSameAs compares the shared cursor data, so it is true for the very cursor handed in and
    // not merely for one that looks alike.
    EXPECT_TRUE(label.handCursor().IsSameAs(cross));
    // A null cursor does not remove the hand but brings the default back.
    label.setHandCursor(wxNullCursor);
    EXPECT_TRUE(label.handCursor().IsOk());
    EXPECT_FALSE(label.handCursor().IsSameAs(cross));
#endif
}

#ifdef __WXMSW__
// The hand is cursor 106 of the Windows folder's winhlp32.exe. Wine's prefix has no such
// program: without it the label has no hand; with the test-only stand-in copied there
// (the private prefix's Windows folder is writable) it has one, and a null cursor
// loads it again.
TEST_F(LinkLabelTest, HandCursorComesFromTheHelpViewer)
{
    wchar_t windows[MAX_PATH] = {};
    ASSERT_NE(::GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    const std::filesystem::path viewer = std::filesystem::path(windows) / L"winhlp32.exe";
    // With a real viewer present the first label would have a hand, and the clean-up at the end
    // would delete a system file.
    if (std::filesystem::exists(viewer))
        GTEST_SKIP() << "this Windows has a help viewer of its own";
    {
        LinkLabel& plain = make("www:  www.example.org");
        EXPECT_FALSE(plain.handCursor().IsOk()) << "no help viewer, no hand";
    }
    const char* stub = std::getenv("QUORVEL_HELP_VIEWER");
    ASSERT_NE(stub, nullptr) << "ctest names the stand-in in QUORVEL_HELP_VIEWER";
    std::string source = stub;
    // A path such as /build/stub.exe becomes Z:/build/stub.exe; a path that does not begin with a
    // slash is used as it is.
    if (!source.empty() && source.front() == '/')
        source = "Z:" + source;  // Wine's drive for /
    // Selects the overloads that report failure instead of throwing, so an unwritable folder leads
    // to a skip.
    std::error_code error;
    std::filesystem::copy_file(source, viewer, error);
    if (error)
        GTEST_SKIP() << "the Windows folder is not writable here: " << error.message();

    LinkLabel& label = make("www:  www.example.org");
    const bool loaded = label.handCursor().IsOk();
    const wxCursor cross(wxCURSOR_CROSS);
    label.setHandCursor(cross);
    const bool replaced = label.handCursor().IsSameAs(cross);
    label.setHandCursor(wxNullCursor);
    // Both halves are needed: a valid cursor alone could still be the cross.
    const bool reloaded = label.handCursor().IsOk() && !label.handCursor().IsSameAs(cross);
    std::filesystem::remove(viewer, error);
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(replaced);
    EXPECT_TRUE(reloaded);
}
#endif

TEST_F(LinkLabelTest, DrawsUnderlinedInTheColourOfItsState)
{
    LinkLabel& label = make("www:  www.example.org");
    // Serves as the yardstick for both underline checks.
    const int width = label.GetClientSize().GetWidth();
    ASSERT_TRUE(pumpUntil([&] { return hasPixelOf(grabClientArea(label), kLinkNormalColour); }));
    // Over the panel's own background, with the underline as long as the text.
    wxImage shown = grabClientArea(label);
    // One grab is a still picture, so both checks look at the same moment.
    EXPECT_FALSE(hasPixelOf(shown, kLinkHoverColour));
    EXPECT_GE(longestInkRun(shown, *wxWHITE), width * 9 / 10);

    sendMouse(label, wxEVT_MOTION, wxPoint(2, 2));
    ASSERT_TRUE(pumpUntil([&] { return hasPixelOf(grabClientArea(label), kLinkHoverColour); }));
    EXPECT_FALSE(hasPixelOf(grabClientArea(label), kLinkNormalColour));
    // Leaves the label, because a hot one would go on showing the hover colour instead of the
    // visited one awaited below.
    sendMouse(label, wxEVT_MOTION, wxPoint(-3, 2));

    label.setUnderlined(false);
    label.setFollowed(true);
    ASSERT_TRUE(pumpUntil([&] { return hasPixelOf(grabClientArea(label), kLinkVisitedColour); }));
    // Grabbed afresh, since the earlier picture still shows the underline.
    shown = grabClientArea(label);
    EXPECT_FALSE(hasPixelOf(shown, kLinkHoverColour));
    // Letters alone give only short runs, so anything near half the width would mean that the
    // underline is still drawn.
    EXPECT_LT(longestInkRun(shown, *wxWHITE), width / 2);
}

}  // namespace
}  // namespace quorvel::ui
