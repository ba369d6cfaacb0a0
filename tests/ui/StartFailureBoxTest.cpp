// The start-up failure with the dialog's own message boxes: exactly one box, with the
// caption "Ошибка", the engine's text, OK only and no icon, and the dialog ends at once
// with -1. A modal dialog hook sees each box as it is about to show and answers it.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "engine/EngineTesting.h"
#include "tests/ui/GuiTestSupport.h"
#include "ui/ToneDialog.h"

namespace quorvel::ui {
namespace {

struct SeenBox {
    std::string caption;
    std::string message;
    long style;
    bool hasParent;
};

class BoxRecorder final : public wxModalDialogHook {
public:
    BoxRecorder() { Register(); }
    ~BoxRecorder() override { Unregister(); }
    std::vector<SeenBox> seen;
    std::vector<std::string> otherDialogs;

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            seen.push_back({box->GetCaption().utf8_string(), box->GetMessage().utf8_string(),
                            box->GetMessageDialogStyle(), box->GetParent() != nullptr});
            return wxID_OK;  // answered without being shown
        }
        otherDialogs.push_back(dialog->GetTitle().utf8_string());
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

TEST(StartFailureBox, OneErrorBoxThenTheDialogEnds) {
    FMOD::testing::reset();
    FMOD::testing::failCall(FMOD::testing::Call::SystemInit, FMOD_ERR_OUTPUT_INIT, 1);
    BoxRecorder boxes;
    AudioOutputChoice output;
    output.output = FMOD_OUTPUTTYPE_NOSOUND;
    {
        ToneDialog dialog(nullptr, nullptr, output);  // the real boxes
        EXPECT_FALSE(dialog.engineOpened());
        EXPECT_EQ(dialog.ShowModal(), -1);  // returns at once: the hook would see the run
    }
    testing::pumpFor(std::chrono::milliseconds(100));
    ASSERT_EQ(boxes.seen.size(), 1u);
    const SeenBox& box = boxes.seen[0];
    EXPECT_EQ(box.caption, "Ошибка");
    EXPECT_EQ(box.message.rfind("FMOD error! (51) ", 0), 0u) << box.message;
    EXPECT_EQ(box.style & (wxOK | wxCANCEL | wxYES_NO), wxOK);
    EXPECT_EQ(box.style & wxICON_MASK, wxICON_NONE);
    EXPECT_FALSE(box.hasParent);
    EXPECT_TRUE(boxes.otherDialogs.empty());  // the main dialog never ran modally
    FMOD::testing::reset();
}

TEST(StartFailureBox, OldEngineBoxIsNamedAfterTheProgram) {
    FMOD::testing::reset();
    FMOD::testing::reportVersion(0x40301);
    BoxRecorder boxes;
    AudioOutputChoice output;
    output.output = FMOD_OUTPUTTYPE_NOSOUND;
    {
        ToneDialog dialog(nullptr, nullptr, output);
        EXPECT_EQ(dialog.ShowModal(), -1);
    }
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].caption, applicationName().utf8_string());
    EXPECT_EQ(boxes.seen[0].caption, "ui_gui_test");
    EXPECT_EQ(boxes.seen[0].message,
              "Error!  You are using an old version of FMOD 00040301.  This program requires 00040302");
    FMOD::testing::reset();
}

}  // namespace
}  // namespace quorvel::ui
