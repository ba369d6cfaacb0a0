// The geometry of both dialogs under the font and scale this run was started with: one
// scale for the whole dialog, no control overlapping a sibling (a group box holds its
// own), every control at least its natural size and inside the client area, every
// label, check box and radio button centred on its row, and the large display in
// proportion to its label. ctest runs it once for each font and scale of a table,
// through --gtk-font and --gdk-scale.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "engine/EngineTesting.h"
#include "res/AboutTemplate.h"
#include "res/ResourceIds.h"
#include "res/ToneTemplate.h"
#include "tests/ui/GuiTestSupport.h"
#include "ui/AboutDialog.h"
#include "ui/LabelFormat.h"
#include "ui/LinkLabel.h"
#include "ui/NaturalSize.h"
#include "ui/TemplateBuilder.h"
#include "ui/ToneDialog.h"

namespace quorvel::ui {
namespace {

using testing::pumpUntil;

class SilentSink final : public MessageSink {
public:
    void showAudioError(const std::string& text) override { messages.push_back(text); }
    void showVersionError(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

std::string describe(const wxWindow& window) {
    const wxRect r = window.GetRect();
    return wxString(window.GetClassInfo()->GetClassName()).utf8_string() + " " +
           std::to_string(window.GetId()) + " \"" + window.GetLabel().utf8_string() + "\" at " +
           std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// Pixels per dialog unit at the base units of the window's font, kept exact.
wxRealPoint unitsOf(const wxWindow& window) {
    const wxSize many = window.ConvertDialogToPixels(wxSize(4000, 8000));
    return {many.x / 4000.0, many.y / 8000.0};
}

// The dialog's children in template order, one for each template control.
std::vector<wxWindow*> childrenOf(const wxWindow& dialog) {
    std::vector<wxWindow*> children;
    for (wxWindow* child : dialog.GetChildren()) children.push_back(child);
    return children;
}

bool contains(const wxRect& outer, const wxRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.GetRight() <= outer.GetRight() &&
           inner.GetBottom() <= outer.GetBottom();
}

void expectNoSiblingsOverlap(const std::vector<wxWindow*>& controls) {
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const wxRect a = controls[i]->GetRect();
            const wxRect b = controls[j]->GetRect();
            if (!a.Intersects(b)) continue;
            // A group box holds the controls that lie wholly inside it.
            const bool aGroup = dynamic_cast<wxStaticBox*>(controls[i]) != nullptr;
            const bool bGroup = dynamic_cast<wxStaticBox*>(controls[j]) != nullptr;
            if (aGroup != bGroup && (aGroup ? contains(a, b) : contains(b, a))) continue;
            ADD_FAILURE() << describe(*controls[i]) << " overlaps " << describe(*controls[j]);
        }
    }
}

void expectNaturalSizesFit(const std::vector<wxWindow*>& controls) {
    for (wxWindow* control : controls) {
        const wxSize best = naturalSize(*control);
        const wxSize size = control->GetSize();
        EXPECT_LE(best.x, size.x) << describe(*control) << " needs " << best.x << " across";
        EXPECT_LE(best.y, size.y) << describe(*control) << " needs " << best.y << " down";
    }
}

void expectInsideClientArea(const wxWindow& dialog, const std::vector<wxWindow*>& controls) {
    const wxRect client(wxPoint(0, 0), dialog.GetClientSize());
    for (wxWindow* control : controls)
        EXPECT_TRUE(contains(client, control->GetRect()))
            << describe(*control) << " outside the client area " << client.width << "x"
            << client.height;
}

// The client size and every control's edges are the template's at the font's base
// units times one scale, not below 1 and no larger than the controls need. Labels,
// check boxes and radio buttons that follow their rows, and links fitted to their texts,
// keep their template left and right edges only.
void expectOneScale(const wxWindow& dialog, const res::DialogTemplate& tpl,
                    const std::vector<wxWindow*>& controls) {
    const wxRealPoint units = unitsOf(dialog);
    const wxSize client = dialog.GetClientSize();
    const double scaleX = client.x / (tpl.w * units.x);
    const double scaleY = client.y / (tpl.h * units.y);
    EXPECT_NEAR(scaleX, scaleY, 0.01) << "the dialog is stretched, not scaled";
    EXPECT_GE(scaleX, 0.995) << "the dialog is smaller than its font's base units make it";
    const double scale = scaleX;

    bool tight = false;
    std::ostringstream needs;
    for (size_t i = 0; i < controls.size(); ++i) {
        const res::ControlTemplate& control = tpl.controls[i];
        const wxRect rect = controls[i]->GetRect();
        SCOPED_TRACE(describe(*controls[i]));
        const bool fitted = dynamic_cast<LinkLabel*>(controls[i]) != nullptr;
        const bool followsRow = dynamic_cast<wxStaticText*>(controls[i]) != nullptr ||
                                control.kind == res::ControlKind::CheckBox ||
                                control.kind == res::ControlKind::CenterCheckBox ||
                                control.kind == res::ControlKind::Radio;
        const bool list = control.kind == res::ControlKind::List ||
                          control.kind == res::ControlKind::EditableList;
        if (!fitted) {
            EXPECT_NEAR(rect.x, control.x * units.x * scale, 1.5);
            EXPECT_NEAR(rect.x + rect.width, (control.x + control.w) * units.x * scale, 1.5);
        }
        if (!fitted && !followsRow) {
            EXPECT_NEAR(rect.y, control.y * units.y * scale, 1.5);
            if (!list) {
                EXPECT_NEAR(rect.y + rect.height, (control.y + control.h) * units.y * scale, 1.5);
            }
        }
        // At a scale 3% smaller some control would no longer fit.
        const wxSize best = naturalSize(*controls[i]);
        const int rowHeight = list ? std::min(control.h, kClosedListHeight) : control.h;
        const double need = std::max(best.x / (control.w * units.x), best.y / (rowHeight * units.y));
        needs << ' ' << need;
        if (need > scale * 0.97) tight = true;
    }
    if (scale > 1.01) {
        EXPECT_TRUE(tight) << "scale " << scale << " is larger than any control needs:" << needs.str();
    }
}

class LayoutGeometry : public ::testing::Test {
protected:
    void SetUp() override { FMOD::testing::reset(); }
    void TearDown() override { FMOD::testing::reset(); }
};

// A label (or a check box or radio button) and the control on its row, by template
// position and id.
struct Row {
    size_t label;
    int control;
};

TEST_F(LayoutGeometry, MainWindow) {
    SilentSink sink;
    AudioOutputChoice output;
    output.output = FMOD_OUTPUTTYPE_NOSOUND;
    ToneDialog dialog(nullptr, &sink, output);
    ASSERT_TRUE(dialog.engineOpened());
    // The display labels hold the widest texts they show for the presets.
    auto show = [&](int id, const std::string& text) {
        findControl(dialog, id)->SetLabel(wxString::FromUTF8(text));
    };
    show(res::IDC_SHOW_WAVEFORM, "Синусоидальная");
    show(res::IDC_SHOW_LEVEL, formatLevelLabel(100.0));
    show(res::IDC_SHOW_CHANNEL_FREQ, formatFrequencyLabel(44100.0));
    show(res::IDC_SHOW_PAN, formatPanLabel(-1.0));
    show(res::IDC_SHOW_RATE, formatFrequencyLabel(22000.0));
    dialog.Show();
    ASSERT_TRUE(pumpUntil([&] { return dialog.IsShownOnScreen(); }));

    const res::DialogTemplate& tpl = res::toneDialogTemplate();
    const std::vector<wxWindow*> controls = childrenOf(dialog);
    ASSERT_EQ(controls.size(), tpl.controls.size());
    expectNoSiblingsOverlap(controls);
    expectNaturalSizesFit(controls);
    expectInsideClientArea(dialog, controls);
    expectOneScale(dialog, tpl, controls);

    // Every waveform's name fits the display label that shows it.
    auto& waveform = *findControlAs<wxChoice>(dialog, res::IDC_WAVEFORM);
    auto& shown = *findControlAs<wxStaticText>(dialog, res::IDC_SHOW_WAVEFORM);
    for (unsigned i = 0; i < waveform.GetCount(); ++i) {
        shown.SetLabel(waveform.GetString(i));
        EXPECT_LE(naturalSize(shown).x, shown.GetSize().x) << waveform.GetString(i).utf8_string();
    }

    const Row rows[] = {
        {2, res::IDC_WAVEFORM},      {4, res::IDC_LEVEL},        {6, res::IDC_SAMPLE_RATE},
        {8, res::IDC_PAN},           {10, res::IDC_WAVEFORM},    {11, res::IDC_LEVEL},
        {12, res::IDC_SAMPLE_RATE},  {13, res::IDC_PAN},         {14, res::IDC_CHANGE_MODE},
        {17, res::IDC_DURATION},     {18, res::IDC_FREQ_FROM},   {20, res::IDC_FREQ_TO},
        {24, res::IDC_DIP_LEVEL},    {26, res::IDC_DIP_SPACING}, {28, res::IDC_DIP_WIDTH},
        {16, res::IDC_CHANGE_MODE},  {23, res::IDC_DIP_LEVEL},   {31, res::IDC_STEP_TIME},
        {32, res::IDC_STEP_FREQ},
    };
    for (const Row& row : rows) {
        wxWindow& label = *controls[row.label];
        const wxRect target = findControl(dialog, row.control)->GetRect();
        const wxRect rect = label.GetRect();
        SCOPED_TRACE(describe(label) + " on " + describe(*findControl(dialog, row.control)));
        EXPECT_NEAR(rect.y + rect.height / 2.0, target.y + target.height / 2.0, 1.0);
        // A label is one line high, so its text is centred too, not only its box.
        if (dynamic_cast<wxStaticText*>(&label)) {
            EXPECT_LE(rect.height, std::max(naturalSize(label).y, label.GetTextExtent("Ag").y) + 1);
        }
    }

    // The large display: 33 px in a label 32 dialog units high at the template's own base
    // units, in that proportion here.
    auto& rate = *findControlAs<wxStaticText>(dialog, res::IDC_SHOW_RATE);
    const double expected = 33.0 * rate.GetSize().y / (32 * res::kTemplateBaseUnitY / 8.0);
    const int cell = rate.GetFont().GetPixelSize().y;
    EXPECT_LE(cell, expected + 1.0);
    EXPECT_GE(cell, expected * 0.9);
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(LayoutGeometry, AboutBox) {
    AboutDialog box(nullptr);
    box.Show();
    ASSERT_TRUE(pumpUntil([&] { return box.IsShownOnScreen(); }));

    const res::DialogTemplate& tpl = res::aboutTemplate();
    const std::vector<wxWindow*> controls = childrenOf(box);
    ASSERT_EQ(controls.size(), tpl.controls.size());
    expectNoSiblingsOverlap(controls);
    expectNaturalSizesFit(controls);
    expectInsideClientArea(box, controls);
    expectOneScale(box, tpl, controls);
    // Each link stays centred on its template rectangle, now scaled.
    for (LinkLabel* link : {&box.mailLink(), &box.webLink()}) {
        const auto& control = tpl.controls[link == &box.mailLink() ? 4 : 5];
        const wxRect area = controlRect(box, control);
        EXPECT_NEAR(link->GetRect().x + link->GetRect().width / 2.0, area.x + area.width / 2.0, 1.0);
        EXPECT_EQ(link->GetRect().y, area.y);
    }
    box.Hide();
}

}  // namespace
}  // namespace quorvel::ui
