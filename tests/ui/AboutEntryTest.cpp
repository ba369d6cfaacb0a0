// The main dialog's way to the About box: the context menu of the dialog's background
// offers the entry IDS_ABOUTBOX, and its command runs the About box modally.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/modalhook.h>

#include "engine/EngineTesting.h"
#include "res/ResourceIds.h"
#include "tests/ui/GuiTestSupport.h"
#include "ui/ToneDialog.h"

#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#endif

namespace quorvel::ui {
namespace {

using namespace std::chrono_literals;

// Counts messages where a real sink would show them, so an unexpected error cannot block a test
// with a box. Tests that expect no error check that the count is still 0.
class SilentSink final : public MessageSink {
public:
    void showAudioError(const std::string&) override { ++messages; }
    void showVersionError(const std::string&) override { ++messages; }
    int messages = 0;
};

// Answers every modal dialog at once, recording its title and owner.
class DialogRecorder final : public wxModalDialogHook {
public:
    // The hook is active exactly as long as the object lives, so only dialogs opened after its
    // construction are recorded.
    DialogRecorder() { Register(); }
    ~DialogRecorder() override { Unregister(); }
    std::vector<std::string> titles;
    std::vector<wxWindow*> parents;

protected:
    int Enter(wxDialog* dialog) override {
        titles.push_back(dialog->GetTitle().utf8_string());
        parents.push_back(dialog->GetParent());
        // Returning something other than wxID_NONE makes wxWidgets skip the dialog and hand this
        // value to the caller of ShowModal, so no user is needed.
        return wxID_OK;
    }
    // The base class declares this pure virtual, so an override is required even with nothing to
    // do.
    void Exit(wxDialog*) override {}
};

// The no-sound output of FMOD needs no audio device, which lets the dialog be built on machines
// without one.
AudioOutputChoice noSound() {
    AudioOutputChoice choice;
    choice.output = FMOD_OUTPUTTYPE_NOSOUND;
    return choice;
}

TEST(AboutEntry, CommandRunsTheAboutBoxOverTheDialog) {
    FMOD::testing::reset();
    // Declared before the dialog that holds its address, so that it is destroyed after the dialog.
    SilentSink sink;
    ToneDialog dialog(nullptr, &sink, noSound());
    dialog.Show();
    DialogRecorder recorder;
    wxCommandEvent command(wxEVT_MENU, res::IDM_ABOUTBOX);
    command.SetEventObject(&dialog);
    // The event is handled before this call returns, so the recorder can be read straight away
    // without running an event loop.
    dialog.ProcessWindowEvent(command);
    // Must stop the test on failure, because the lines below index the first element.
    ASSERT_EQ(recorder.titles.size(), 1u);
    EXPECT_EQ(recorder.titles[0], "About Quorvel");
    EXPECT_EQ(recorder.parents[0], &dialog);
    // Opening the box must not start the tone.
    EXPECT_FALSE(dialog.running());
    EXPECT_EQ(sink.messages, 0);
}

TEST(AboutEntry, BackgroundContextMenuOffersTheEntry) {
    FMOD::testing::reset();
    SilentSink sink;
    ToneDialog dialog(nullptr, &sink, noSound());
    dialog.Show();
    ASSERT_TRUE(testing::pumpUntil([&] { return dialog.IsShownOnScreen(); }));
    // The simulated Escape goes to whichever window has the keyboard, so the dialog has to be in
    // front.
    dialog.Raise();

    std::vector<std::string> entries;
    // Bound before the menu is requested, because the popup blocks until it closes and this
    // handler is the only chance to read and close it.
    dialog.Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        if (wxMenu* menu = event.GetMenu()) {
            for (const wxMenuItem* item : menu->GetMenuItems())
                entries.push_back(item->IsSeparator() ? std::string("-")
                                                      : std::to_string(item->GetId()) + " " +
                                                            item->GetItemLabel().utf8_string());
        }
        // Close the menu as a user would; its own loop then returns.
        dialog.CallAfter([] { wxUIActionSimulator().Char(WXK_ESCAPE); });
        // Lets the event go on to other handlers of the dialog, as it would without this test.
        event.Skip();
    });
    wxContextMenuEvent open(wxEVT_CONTEXT_MENU, dialog.GetId(), wxPoint(20, 20));
    open.SetEventObject(&dialog);
    // Returns only once the menu has closed, so the list of entries is complete by the next line.
    dialog.ProcessWindowEvent(open);

    // A separator is recorded as a dash, an item as its id, a space and its label with the
    // ampersand kept.
    const std::vector<std::string> expected{"-", "16 &About Quorvel (О программе)..."};
    EXPECT_EQ(entries, expected);
}

#ifdef __WXMSW__
// The window's own system menu (Alt+Space) ends with a separator and the entry.
TEST(AboutEntry, SystemMenuEndsWithTheEntryAfterASeparator) {
    FMOD::testing::reset();
    SilentSink sink;
    ToneDialog dialog(nullptr, &sink, noSound());
    // FALSE asks for the window's current menu; TRUE would reset it to the default and lose the
    // added entries.
    HMENU menu = ::GetSystemMenu(static_cast<HWND>(dialog.GetHWND()), FALSE);
    ASSERT_NE(menu, nullptr);
    const int count = ::GetMenuItemCount(menu);
    ASSERT_GE(count, 2);

    MENUITEMINFOW separator{};
    // Windows checks the size to know which layout it is given, so it must be set before the call.
    separator.cbSize = sizeof separator;
    separator.fMask = MIIM_FTYPE;
    // TRUE means the number is a position and not a command id. The count of at least 2 keeps the
    // position from going negative.
    ASSERT_TRUE(::GetMenuItemInfoW(menu, count - 2, TRUE, &separator));
    EXPECT_TRUE(separator.fType & MFT_SEPARATOR);

    wchar_t text[128] = {};
    MENUITEMINFOW entry{};
    entry.cbSize = sizeof entry;
    entry.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
    entry.dwTypeData = text;
    // The capacity of the buffer in characters, which must match the array above.
    entry.cch = 128;
    ASSERT_TRUE(::GetMenuItemInfoW(menu, count - 1, TRUE, &entry));
    EXPECT_FALSE(entry.fType & MFT_SEPARATOR);
    EXPECT_EQ(entry.wID, static_cast<UINT>(res::IDM_ABOUTBOX));
    EXPECT_EQ(wxString(text), wxString::FromUTF8("&About Quorvel (О программе)..."));
    EXPECT_EQ(sink.messages, 0);
}

// WM_SYSCOMMAND with the entry's id (its low four bits are the system's) runs the About
// box over the dialog; other system commands keep their meaning.
TEST(AboutEntry, SystemCommandRunsTheAboutBox) {
    FMOD::testing::reset();
    SilentSink sink;
    ToneDialog dialog(nullptr, &sink, noSound());
    dialog.Show();
    ASSERT_TRUE(testing::pumpUntil([&] { return dialog.IsShownOnScreen(); }));
    DialogRecorder recorder;
    // The message sent next carries 16 | 3 = 19, so the command is recognised only if the low four
    // bits are cleared before comparing.
    const HWND window = static_cast<HWND>(dialog.GetHWND());
    ::SendMessageW(window, WM_SYSCOMMAND, res::IDM_ABOUTBOX | 0x3, 0);
    ASSERT_EQ(recorder.titles.size(), 1u);
    EXPECT_EQ(recorder.titles[0], "About Quorvel");
    EXPECT_EQ(recorder.parents[0], &dialog);
    ::SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    // The count is still 1, so minimizing did not open the box a second time.
    EXPECT_EQ(recorder.titles.size(), 1u);
    // The minimized state may arrive with later events, so the loop is pumped until it does.
    EXPECT_TRUE(testing::pumpUntil([&] { return dialog.IsIconized(); }));
}
#endif

}  // namespace
}  // namespace quorvel::ui
