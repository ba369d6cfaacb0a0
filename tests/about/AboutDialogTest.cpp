// The About box: opened modally over its owner, its contents and link geometry, the
// ways it closes, fresh labels at each opening, and a sweep that plays on meanwhile.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "engine/EngineTesting.h"
#include "res/AboutTemplate.h"
#include "res/ResourceIds.h"
#include "tests/about/AboutGuiSupport.h"
#include "ui/AboutDialog.h"
#include "ui/AboutEntry.h"
#include "ui/NaturalSize.h"
#include "ui/TemplateBuilder.h"
#include "ui/ToneDialog.h"

namespace quorvel::ui {
namespace {

using namespace about_testing;
using Clock = std::chrono::steady_clock;

// Looks the box up among the toolkit's top-level windows, because the tests that go through
// runAboutBox get no reference to the box it opens. A box that exists but is hidden counts as
// absent, so the result is null before the box is shown and again after it has closed.
AboutDialog* shownAboutBox()
{
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* box = dynamic_cast<AboutDialog*>(window); box != nullptr && box->IsShown())
            return box;
    }
    return nullptr;
}

// Drives an About box's modal loop from inside it, on a 5 ms timer that the loop serves
// among its other timers: once the box is on screen, `step` runs at every tick until
// it returns true (it has closed the box). A box still open after ten seconds is ended
// with -1, so that no test can hang.
class BoxDriver {
public:
    // Must be constructed before the call that opens the box, since that call does not return
    // until the box has closed. The ten seconds run from here, not from the moment the box
    // appears.
    explicit BoxDriver(std::function<bool(AboutDialog&)> step)
        : m_step(std::move(step)), m_deadline(Clock::now() + std::chrono::seconds(10))
    {
        // The handler holds a pointer to this object, which is why copying is forbidden below.
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { poll(); });
        m_timer.Start(5);
    }
    // The modal call returns before a tick has seen the box gone, so the destructor pumps until
    // one has. This also keeps the step, which usually refers to the test's locals, from running
    // after they are gone. The wait itself gives up after pumpUntil's five seconds.
    ~BoxDriver()
    {
        pumpUntil([&] { return m_finished; });
        m_timer.Stop();
    }
    BoxDriver(const BoxDriver&) = delete;
    BoxDriver& operator=(const BoxDriver&) = delete;

    // Read together with forced: if no box ever opened, both stay false, so a test that checks
    // only forced would not notice.
    bool stepped() const { return m_stepped; }
    bool forced() const { return m_forced; }
    bool finished() const { return m_finished; }

private:
    // Runs on the UI thread at each tick, in two phases: until m_done it offers the open box to
    // the step, afterwards it waits for the box to disappear. Either phase can be cut short by the
    // deadline.
    void poll()
    {
        if (m_finished)
            return;
        AboutDialog* box = shownAboutBox();
        const bool open = box != nullptr && box->IsModal();
        // Tested before the step, so that a step which keeps returning false cannot hold the box
        // open for ever.
        if (Clock::now() > m_deadline) {
            if (open)
                box->EndModal(-1);
            // Only a box that really had to be ended counts as forced; running out of time with no
            // box open just finishes the driver.
            m_forced = open;
            m_finished = true;
            m_timer.Stop();
            return;
        }
        // Closing a modal box only asks its loop to end, so the tick that ran the step may still
        // find it open. The driver finishes at the first later tick that finds no modal box.
        if (m_done) {
            if (!open) {
                m_finished = true;
                m_timer.Stop();
            }
        } else if (open && box->IsShownOnScreen()) {
            // Set before the call, so it records that the step ran at all, even if it never
            // reports that it is done.
            m_stepped = true;
            m_done = m_step(*box);
        }
    }

    std::function<bool(AboutDialog&)> m_step;
    Clock::time_point m_deadline;
    bool m_stepped = false;
    bool m_done = false;
    bool m_forced = false;
    bool m_finished = false;
    // Declared last and therefore destroyed first: no tick can arrive once the other members are
    // being destroyed.
    wxTimer m_timer;
};

// A failed assertion here leaves only this helper, not the test. The box then stays open until the
// driver's deadline ends it with -1.
void pressOk(AboutDialog& box)
{
    auto* ok = findControlAs<wxButton>(box, res::ID_OK);
    ASSERT_NE(ok, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, ok->GetId());
    event.SetEventObject(ok);
    ok->GetEventHandler()->ProcessEvent(event);
}

void pressEscape(AboutDialog& box)
{
    // Escape is delivered as the hook event a dialog sees before its focused child does, so the
    // result does not depend on which control has the focus.
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(&box);
    box.GetEventHandler()->ProcessEvent(key);
}

class AboutDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(20, 20), wxSize(600, 400));
        m_owner->Show();
        // If this fails the test body is skipped, but TearDown still runs and removes the frame.
        ASSERT_TRUE(pumpUntil([&] { return m_owner->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        // Destroy only schedules a top-level window for deletion; the short pump lets that happen,
        // so the next test does not start with this frame still in the window list.
        m_owner->Destroy();
        pumpFor(std::chrono::milliseconds(10));
    }

    wxFrame* m_owner = nullptr;
};

TEST_F(AboutDialogTest, RunsModallyOverItsOwnerUntilOk)
{
    bool modal = false;
    wxWindow* parent = nullptr;
    wxString caption;
    {
        BoxDriver driver([&](AboutDialog& box) {
            // GTK keeps the owner's input away through the modal grab.
            modal = box.IsModal();
            // Taken while the box is alive, because the box is gone by the time the expectations
            // run.
            parent = box.GetParent();
            caption = box.GetTitle();
            pressOk(box);
            return true;
        });
        runAboutBox(m_owner);
        EXPECT_TRUE(driver.stepped());
        // forced is final only once the driver has finished, so it is read after this wait.
        pumpUntil([&] { return driver.finished(); });
        EXPECT_FALSE(driver.forced());
    }
    EXPECT_TRUE(modal);
    EXPECT_EQ(parent, m_owner);
    EXPECT_EQ(caption, "About Quorvel");
    EXPECT_TRUE(m_owner->IsEnabled());
    EXPECT_EQ(shownAboutBox(), nullptr);
}

TEST_F(AboutDialogTest, ClosesWithOkEscAndTheCloseBox)
{
    // Without a Cancel button, Esc and the close box press OK.
    struct Way {
        const char* name;
        std::function<void(AboutDialog&)> close;
    };
    const Way ways[] = {{"OK", pressOk}, {"Esc", pressEscape}, {"close box", [](AboutDialog& box) { box.Close(); }}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Each way of closing gets a fresh box, declared before its driver so that the driver is
        // destroyed, and has stopped polling, while the box still exists.
        AboutDialog box(m_owner);
        BoxDriver driver([&](AboutDialog& shown) {
            way.close(shown);
            return true;
        });
        // ShowModal is called directly here because its result is what is being compared. A box
        // ended by the deadline would return -1 and fail the check against ID_OK.
        const int result = box.ShowModal();
        pumpUntil([&] { return driver.finished(); });
        EXPECT_TRUE(driver.stepped());
        EXPECT_FALSE(driver.forced());
        EXPECT_EQ(result, res::ID_OK);
        EXPECT_FALSE(box.IsModal());
    }
}

TEST_F(AboutDialogTest, ShowsTheTemplatesControls)
{
    AboutDialog box(m_owner);
    // Shown without a modal loop, so the test can inspect the box directly and needs no driver.
    box.Show();
    ASSERT_TRUE(pumpUntil([&] { return box.IsShownOnScreen(); }));

    // The client area is dressed up as a control of 261 by 77 template units at the origin, so
    // that controlRect turns it into pixels by the same conversion as the real controls.
    const res::ControlTemplate clientArea{-1, res::ControlKind::Label, 0, 0, 261, 77, ""};
    EXPECT_EQ(box.GetClientSize(), controlRect(box, clientArea).GetSize());
    bool title = false, author = false, icon = false;
    for (wxWindow* child : box.GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child)) {
            // The flags accumulate over the children, so neither their order nor further labels
            // matter.
            title = title || text->GetLabel() == "Quorvel  Version 1.03";
            // Template entries are addressed by position here and for the two links below;
            // reordering the template's controls breaks these comparisons.
            author = author || text->GetLabel() == wxString::FromUTF8(res::aboutTemplate().controls[2].text);
        }
        if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(child))
            icon = bitmap->GetBitmap().IsOk();
    }
    EXPECT_TRUE(title);
    EXPECT_TRUE(author);
    EXPECT_TRUE(icon);
    auto* ok = findControlAs<wxButton>(box, res::ID_OK);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetLabel(), "OK");
    EXPECT_EQ(box.GetDefaultItem(), ok);

    // The lookup by id and the accessor must lead to the same object, otherwise the checks below
    // would examine a label other than the one on screen.
    EXPECT_EQ(findControlAs<LinkLabel>(box, res::IDC_MAIL_LINK), &box.mailLink());
    EXPECT_EQ(findControlAs<LinkLabel>(box, res::IDC_WEB_LINK), &box.webLink());
    // The labels keep their template texts; their addresses and tooltips are the targets.
    EXPECT_EQ(box.mailLink().GetLabel(), wxString::FromUTF8(res::aboutTemplate().controls[4].text));
    EXPECT_EQ(box.webLink().GetLabel(), wxString::FromUTF8(res::aboutTemplate().controls[5].text));
    EXPECT_EQ(box.mailLink().address(), wxString::FromUTF8(res::aboutMailTarget()));
    EXPECT_EQ(box.webLink().address(), wxString::FromUTF8(res::aboutWebTarget()));
    EXPECT_EQ(box.mailLink().GetToolTipText(), wxString::FromUTF8(res::aboutMailTarget()));
    EXPECT_EQ(box.webLink().GetToolTipText(), wxString::FromUTF8(res::aboutWebTarget()));
    box.Hide();
}

TEST_F(AboutDialogTest, LinksAreUnderlinedAndFittedOnTheirTemplateRectangles)
{
    AboutDialog box(m_owner);
    box.Show();
    ASSERT_TRUE(pumpUntil([&] { return box.IsShownOnScreen(); }));
    for (const res::ControlTemplate& control : res::aboutTemplate().controls) {
        if (control.id != res::IDC_MAIL_LINK && control.id != res::IDC_WEB_LINK)
            continue;
        SCOPED_TRACE(control.id);
        auto* link = findControlAs<LinkLabel>(box, control.id);
        ASSERT_NE(link, nullptr);
        EXPECT_TRUE(link->GetFont().GetUnderlined());
        EXPECT_FALSE(link->isFollowed());
        EXPECT_EQ(link->currentColour(), kLinkNormalColour);

        const wxRect area = controlRect(box, control);
        // The text as wide as it draws in the link's font, measured by another window.
        const wxSize text = drawnTextExtent(box, link->GetLabel(), link->GetFont());
        const int textWidth = text.GetWidth();
        const int textHeight = text.GetHeight();
        // With an area 101 wide and a text of 80 the difference is 21: the link becomes 81 wide
        // and starts 10 pixels in, which leaves 10 on the right as well.
        const int difference = area.GetWidth() - textWidth;
        // The expected values hold only when the text is narrower than its rectangle.
        ASSERT_GT(difference, 0);
        // As wide as the text (one more for an odd difference), centred, top kept,
        // one line high.
        EXPECT_EQ(link->GetSize().GetWidth(), textWidth + difference % 2);
        EXPECT_EQ(link->GetPosition().x, area.GetLeft() + difference / 2);
        EXPECT_EQ(link->GetPosition().y, area.GetTop());
        EXPECT_EQ(link->GetSize().GetHeight(), textHeight);
    }
    // Painting happens some time after Show, so the screen is polled until the link's colour
    // appears.
    ASSERT_TRUE(pumpUntil([&] { return hasPixelOf(grabClientArea(box.webLink()), kLinkNormalColour); }));
    // An underline spans nearly the whole label; a tenth is allowed for the odd pixel and the
    // ends. A label 81 wide needs a run of at least 72.
    EXPECT_GE(longestInkRun(grabClientArea(box.webLink()), box.GetBackgroundColour()),
              box.webLink().GetClientSize().GetWidth() * 9 / 10);
    box.Hide();
}

TEST_F(AboutDialogTest, ReopenedBoxShowsBothLinksUnvisited)
{
    // Must outlive both boxes: while it exists the clicks reach the fake launcher and open nothing
    // real.
    LinkHooksRecorder hooks;
    hooks.launcher.shellResult = kOpenSucceeded;
    bool followedBeforeClosing = false;
    {
        BoxDriver driver([&](AboutDialog& box) {
            // The button going down is enough to follow a link; no release is sent.
            sendMouse(box.mailLink(), wxEVT_LEFT_DOWN, wxPoint(1, 1));
            sendMouse(box.webLink(), wxEVT_LEFT_DOWN, wxPoint(1, 1));
            followedBeforeClosing = box.mailLink().isFollowed() && box.webLink().isFollowed() &&
                                    box.mailLink().currentColour() == kLinkVisitedColour;
            pressOk(box);
            return true;
        });
        runAboutBox(m_owner);
    }
    EXPECT_TRUE(followedBeforeClosing);
    ASSERT_EQ(hooks.launcher.shellOpens.size(), 2u);
    // The mail address reaches the launcher percent-encoded, while the web address is expected
    // exactly as the template gives it.
    EXPECT_EQ(hooks.launcher.shellOpens[0], percentEncodeAddress(res::aboutMailTarget()));
    EXPECT_EQ(hooks.launcher.shellOpens[1], res::aboutWebTarget());

    bool unvisited = false;
    {
        // The first driver has already waited for its box to vanish, so this one cannot pick up
        // the old box by mistake.
        BoxDriver driver([&](AboutDialog& box) {
            unvisited = !box.mailLink().isFollowed() && !box.webLink().isFollowed() &&
                        box.mailLink().currentColour() == kLinkNormalColour &&
                        box.webLink().currentColour() == kLinkNormalColour;
            pressOk(box);
            return true;
        });
        runAboutBox(m_owner);
        EXPECT_TRUE(driver.stepped());
    }
    EXPECT_TRUE(unvisited);
}

TEST_F(AboutDialogTest, FailedLinkReportsOverTheBoxWhichStaysOpen)
{
    // The recorder's default of no web page command leaves the shell's failure as the final
    // answer.
    LinkHooksRecorder hooks;
    hooks.launcher.shellResult = kErrorNoAssociation;
    bool stillOpen = false;
    wxWindow* boxWindow = nullptr;
    {
        BoxDriver driver([&](AboutDialog& box) {
            boxWindow = &box;
            sendMouse(box.webLink(), wxEVT_LEFT_DOWN, wxPoint(1, 1));
            // The click is handled before sendMouse returns, and the recorded message box does not
            // block, so this looks at the box after the failure was reported.
            stillOpen = box.IsModal() && box.IsShown();
            pressOk(box);
            return true;
        });
        runAboutBox(m_owner);
    }
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(hooks.beeps, 1);
    ASSERT_EQ(hooks.boxes.size(), 1u);
    // The box no longer exists here; its address is only compared, never followed.
    EXPECT_EQ(hooks.boxes[0].parent, boxWindow);
    EXPECT_EQ(hooks.boxes[0].message,
              "Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename extension.");
}

// The main dialog, with the engine's output going nowhere.
class MainDialogAboutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FMOD::testing::reset();
        AudioOutputChoice output;
        // Needs no sound device, so the tests run on machines without one.
        output.output = FMOD_OUTPUTTYPE_NOSOUND;
        m_dialog = std::make_unique<ToneDialog>(nullptr, nullptr, output);
        ASSERT_TRUE(m_dialog->engineOpened());
        m_dialog->Show();
        ASSERT_TRUE(pumpUntil([&] { return m_dialog->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        // The same button starts and stops a sweep, so it is pressed only while one is running;
        // otherwise the press would start one.
        if (m_dialog && m_dialog->running()) {
            if (auto* start = findControlAs<wxButton>(*m_dialog, res::ID_OK)) {
                wxCommandEvent stop(wxEVT_BUTTON, start->GetId());
                stop.SetEventObject(start);
                start->GetEventHandler()->ProcessEvent(stop);
            }
        }
        // The dialog uses the engine and has to be gone before the engine's test state is reset.
        m_dialog.reset();
        FMOD::testing::reset();
    }

    // What choosing the About entry of the main dialog's menu delivers.
    void chooseAboutEntry()
    {
        wxCommandEvent choose(wxEVT_MENU, res::IDM_ABOUTBOX);
        choose.SetEventObject(m_dialog.get());
        // The event is processed on the spot, so this call returns only after the box has closed.
        // A driver must already exist when it is made.
        m_dialog->GetEventHandler()->ProcessEvent(choose);
    }

    std::unique_ptr<ToneDialog> m_dialog;
};

TEST_F(MainDialogAboutTest, AboutEntryOpensTheBoxOverTheMainDialog)
{
    wxWindow* parent = nullptr;
    BoxDriver driver([&](AboutDialog& box) {
        parent = box.GetParent();
        pressEscape(box);
        return true;
    });
    chooseAboutEntry();
    pumpUntil([&] { return driver.finished(); });
    EXPECT_TRUE(driver.stepped());
    EXPECT_FALSE(driver.forced());
    EXPECT_EQ(parent, m_dialog.get());
}

TEST_F(MainDialogAboutTest, SweepPlaysOnWhileTheBoxIsOpen)
{
    auto* start = findControlAs<wxButton>(*m_dialog, res::ID_OK);
    ASSERT_NE(start, nullptr);
    wxCommandEvent press(wxEVT_BUTTON, start->GetId());
    press.SetEventObject(start);
    start->GetEventHandler()->ProcessEvent(press);
    ASSERT_TRUE(m_dialog->running());

    // The display timer keeps being served by the box's modal loop: the shown rate
    // changes while the box is open.
    float firstRate = -1.0f;
    bool changed = false;
    BoxDriver driver([&](AboutDialog& box) {
        // A single value is compared with itself over time and nothing else is read on the
        // strength of it, so relaxed order is enough.
        const float rate = m_dialog->shownStatus().rate.load(std::memory_order_relaxed);
        if (firstRate < 0.0f && rate > 0.0f)
            firstRate = rate;
        // The published rate starts at zero, so the first positive value becomes the baseline and
        // a later different one counts as change. Readings of 0, 300, 300 and 310 would set it at
        // the fourth tick.
        changed = firstRate > 0.0f && rate != firstRate;
        if (!changed)
            return false;
        pressOk(box);
        return true;
    });
    chooseAboutEntry();
    pumpUntil([&] { return driver.finished(); });
    EXPECT_FALSE(driver.forced());
    EXPECT_TRUE(changed);
    // Closing the box must not have stopped the sweep either.
    EXPECT_TRUE(m_dialog->running());
}

}  // namespace
}  // namespace quorvel::ui
