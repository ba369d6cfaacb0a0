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

namespace quorvel::ui {
namespace {

using namespace std::chrono_literals;

class SilentSink final : public MessageSink {
public:
    void showAudioError(const std::string&) override { ++messages; }
    void showVersionError(const std::string&) override { ++messages; }
    int messages = 0;
};

// Answers every modal dialog at once, recording its title and owner.
class DialogRecorder final : public wxModalDialogHook {
public:
    DialogRecorder() { Register(); }
    ~DialogRecorder() override { Unregister(); }
    std::vector<std::string> titles;
    std::vector<wxWindow*> parents;

protected:
    int Enter(wxDialog* dialog) override {
        titles.push_back(dialog->GetTitle().utf8_string());
        parents.push_back(dialog->GetParent());
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

AudioOutputChoice noSound() {
    AudioOutputChoice choice;
    choice.output = FMOD_OUTPUTTYPE_NOSOUND;
    return choice;
}

TEST(AboutEntry, CommandRunsTheAboutBoxOverTheDialog) {
    FMOD::testing::reset();
    SilentSink sink;
    ToneDialog dialog(nullptr, &sink, noSound());
    dialog.Show();
    DialogRecorder recorder;
    wxCommandEvent command(wxEVT_MENU, res::IDM_ABOUTBOX);
    command.SetEventObject(&dialog);
    dialog.ProcessWindowEvent(command);
    ASSERT_EQ(recorder.titles.size(), 1u);
    EXPECT_EQ(recorder.titles[0], "About Quorvel");
    EXPECT_EQ(recorder.parents[0], &dialog);
    EXPECT_FALSE(dialog.running());
    EXPECT_EQ(sink.messages, 0);
}

TEST(AboutEntry, BackgroundContextMenuOffersTheEntry) {
    FMOD::testing::reset();
    SilentSink sink;
    ToneDialog dialog(nullptr, &sink, noSound());
    dialog.Show();
    ASSERT_TRUE(testing::pumpUntil([&] { return dialog.IsShownOnScreen(); }));
    dialog.Raise();

    std::vector<std::string> entries;
    dialog.Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        if (wxMenu* menu = event.GetMenu()) {
            for (const wxMenuItem* item : menu->GetMenuItems())
                entries.push_back(item->IsSeparator() ? std::string("-")
                                                      : std::to_string(item->GetId()) + " " +
                                                            item->GetItemLabel().utf8_string());
        }
        // Close the menu as a user would; its own loop then returns.
        dialog.CallAfter([] { wxUIActionSimulator().Char(WXK_ESCAPE); });
        event.Skip();
    });
    wxContextMenuEvent open(wxEVT_CONTEXT_MENU, dialog.GetId(), wxPoint(20, 20));
    open.SetEventObject(&dialog);
    dialog.ProcessWindowEvent(open);

    const std::vector<std::string> expected{"-", "16 &About Quorvel (О программе)..."};
    EXPECT_EQ(entries, expected);
}

}  // namespace
}  // namespace quorvel::ui
