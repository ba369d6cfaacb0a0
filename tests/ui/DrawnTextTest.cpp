// Every text of both dialogs, drawn in its control's own font, must fit the control: the
// right-most pixel the text paints, not the extent the toolkit reports for it, which
// Wine's Tahoma gives narrower than it draws (the About box's site link lost "rg").
// A group box's caption starts past the frame's corner.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "engine/EngineTesting.h"
#include "tests/ui/GuiTestSupport.h"
#include "ui/AboutDialog.h"
#include "ui/LinkLabel.h"
#include "ui/ToneDialog.h"

namespace quorvel::ui {
namespace {

class QuietSink final : public MessageSink {
public:
    void showAudioError(const std::string&) override {}
    void showVersionError(const std::string&) override {}
};

// The columns `text` paints in `font`, counted from where it starts: one past the
// right-most pixel that is not the white background.
int inkWidth(const wxString& text, const wxFont& font) {
    const int room = 40 * static_cast<int>(text.length()) + 40;
    const int height = 4 * font.GetPixelSize().y + 40;
    wxBitmap bitmap(room, height, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetFont(font);
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(text, 0, 0);
    }
    const wxImage image = bitmap.ConvertToImage();
    for (int x = room - 1; x >= 0; --x)
        for (int y = 0; y < height; ++y)
            if (image.GetRed(x, y) < 224 || image.GetGreen(x, y) < 224 || image.GetBlue(x, y) < 224) return x + 1;
    return 0;
}

// The room a control gives its text: a link's and a label's whole width, a check box's
// or radio button's past its box and gap. A group box that draws its own caption clips
// it to the extent its font reports for it (a caption of a label window is that label's).
int roomFor(wxWindow& control) {
    const int width = control.GetClientSize().x;
    if (dynamic_cast<wxStaticBox*>(&control)) {
        int extent = 0;
        control.GetTextExtent(wxStripMenuCodes(control.GetLabel(), wxStrip_Mnemonics), &extent, nullptr);
        return std::min(extent, width - 2 * 9);
    }
    if (dynamic_cast<wxCheckBox*>(&control) || dynamic_cast<wxRadioButton*>(&control))
        return width - control.FromDIP(13 + 3);
    return width;
}

// The dialog's controls and theirs (a group box's caption label).
void collect(wxWindow& parent, std::vector<wxWindow*>& out) {
    for (wxWindow* child : parent.GetChildren()) {
        out.push_back(child);
        collect(*child, out);
    }
}

void expectTextsFit(wxWindow& dialog) {
    int checked = 0;
    std::vector<wxWindow*> controls;
    collect(dialog, controls);
    for (wxWindow* child : controls) {
        const bool text = dynamic_cast<wxStaticText*>(child) || dynamic_cast<LinkLabel*>(child) ||
                          dynamic_cast<wxStaticBox*>(child) || dynamic_cast<wxCheckBox*>(child) ||
                          dynamic_cast<wxRadioButton*>(child);
        const wxString label = wxStripMenuCodes(child->GetLabel(), wxStrip_Mnemonics);
        if (!text || label.empty()) continue;
        // A box whose caption is a label window draws none of its own.
        if (dynamic_cast<wxStaticBox*>(child) && !child->GetChildren().empty()) continue;
        ++checked;
        const int ink = inkWidth(label, child->GetFont());
        EXPECT_LE(ink, roomFor(*child)) << "\"" << label.utf8_string() << "\" draws " << ink
                                        << " pixels wide in a control that gives it " << roomFor(*child);
    }
    EXPECT_GT(checked, 3);
}

class DrawnText : public ::testing::Test {
protected:
    void SetUp() override { FMOD::testing::reset(); }
    void TearDown() override { FMOD::testing::reset(); }
};

TEST_F(DrawnText, EveryTextFitsItsControlInBothDialogs) {
    QuietSink sink;
    AudioOutputChoice output;
    output.output = FMOD_OUTPUTTYPE_NOSOUND;
    ToneDialog dialog(nullptr, &sink, output);
    ASSERT_TRUE(dialog.engineOpened());
    dialog.Show();
    ASSERT_TRUE(testing::pumpUntil([&] { return dialog.IsShownOnScreen(); }));
    expectTextsFit(dialog);

    AboutDialog box(&dialog);
    box.Show();
    ASSERT_TRUE(testing::pumpUntil([&] { return box.IsShownOnScreen(); }));
    expectTextsFit(box);
    box.Hide();
    dialog.Hide();
}

}  // namespace
}  // namespace quorvel::ui
