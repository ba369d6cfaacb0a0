// Building a dialog from a template: kinds, ids, positions in dialog units, tab order,
// radio groups, mnemonics and the dialog's Enter and Esc ids.
#include <array>
#include <memory>
#include <utility>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "res/ResourceIds.h"
#include "res/ToneTemplate.h"
#include "tests/ui/GuiTestSupport.h"
#include "ui/NaturalSize.h"
#include "ui/TemplateBuilder.h"

namespace quorvel::ui {
namespace {

using res::ControlKind;

// Two radio groups separated by a label, every kind once, '&' in both label kinds.
constexpr std::array<res::ControlTemplate, 15> kFixtureControls{{
    {res::ID_OK, ControlKind::DefaultButton, 10, 100, 50, 14, "OK"},
    {res::ID_CANCEL, ControlKind::Button, 70, 100, 50, 14, "Cancel"},
    {-1, ControlKind::Label, 5, 5, 40, 8, "A && B"},
    {201, ControlKind::Radio, 5, 15, 40, 10, "one"},
    {202, ControlKind::Radio, 5, 25, 40, 10, "two"},
    {-1, ControlKind::RightLabel, 60, 5, 40, 8, "right"},
    {203, ControlKind::Radio, 60, 15, 40, 10, "three"},
    {204, ControlKind::Radio, 60, 25, 40, 10, "four"},
    {205, ControlKind::List, 5, 40, 60, 50, ""},
    {206, ControlKind::EditableList, 70, 40, 60, 50, ""},
    {207, ControlKind::Edit, 5, 60, 60, 12, "text"},
    {208, ControlKind::CheckBox, 5, 86, 60, 10, "check"},
    {209, ControlKind::CenterLabelNoPrefix, 5, 75, 80, 8, "Tom & Jerry"},
    {210, ControlKind::Icon, 100, 75, 20, 20, ""},
    {-1, ControlKind::GroupBox, 2, 2, 130, 35, "group"},
}};
// The client area is 140 by 120 dialog units and holds every control above: the group box reaches
// furthest right, to 2 + 130 = 132, and the two buttons furthest down, to 100 + 14 = 114.
constexpr res::DialogTemplate kFixture{500, "Fixture", 140, 120, kFixtureControls};

// Every test gets a freshly built dialog, so a radio button chosen in one test cannot affect the
// next. The dialog is never shown; sizes and states are read straight from the windows.
class TemplateBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Created without a title, so that finding "Fixture" there later proves the builder set
        // it.
        m_dialog = std::make_unique<wxDialog>(nullptr, wxID_ANY, "");
        m_controls = buildDialogControls(*m_dialog, kFixture);
    }
    std::unique_ptr<wxDialog> m_dialog;
    // Entry i is the window built from kFixtureControls[i], and the tests index it by that
    // position. The windows are children of m_dialog, which deletes them, so these pointers must
    // not be deleted here.
    std::vector<wxWindow*> m_controls;
};

// The rectangle of the whole dialog's client area, as a template entry.
constexpr res::ControlTemplate clientArea(const res::DialogTemplate& tpl) {
    // Only the rectangle matters; the id, kind and text are fillers. For kFixture it is 0, 0, 140,
    // 120, which controlRect turns into pixels with the dialog's own scale.
    return {-1, ControlKind::Label, 0, 0, tpl.w, tpl.h, ""};
}

TEST_F(TemplateBuilderTest, MakesEachKindWithItsIdAndPlace) {
    // Has to stop the test on a mismatch, because the loop and the fixed positions below index
    // m_controls.
    ASSERT_EQ(m_controls.size(), kFixtureControls.size());
    EXPECT_EQ(m_dialog->GetTitle(), "Fixture");
    EXPECT_GE(templateScale(*m_dialog), 1.0);
    EXPECT_EQ(m_dialog->GetClientSize(), controlRect(*m_dialog, clientArea(kFixture)).GetSize());
    for (size_t i = 0; i < kFixtureControls.size(); ++i) {
        const auto& control = kFixtureControls[i];
        wxWindow* window = m_controls[i];
        SCOPED_TRACE(i);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetParent(), m_dialog.get());
        // Several entries share -1, so it cannot identify one window; those are checked by
        // position in the list alone.
        if (control.id != -1) {
            EXPECT_EQ(window->GetId(), control.id);
            EXPECT_EQ(findControl(*m_dialog, control.id), window);
        }
        // The template's place at the dialog's one scale; a control that fits exactly
        // may keep the pixel the rounding of its edges would take.
        const wxRect rect = controlRect(*m_dialog, control);
        const wxSize natural = naturalSize(*window);
        EXPECT_EQ(window->GetPosition().x, rect.x);
        EXPECT_EQ(window->GetPosition().y, rect.y);
        EXPECT_NEAR(window->GetSize().GetWidth(), rect.width, 1);
        EXPECT_GE(window->GetSize().GetWidth(), natural.x);
        EXPECT_GE(window->GetSize().GetHeight(), natural.y);
        // A list's template height is its dropped-down height; closed, it is its own.
        if (control.kind == ControlKind::List || control.kind == ControlKind::EditableList) {
            // Both lists are 50 units high in the template, far more than one closed row needs,
            // hence the strict comparison with the template height below.
            EXPECT_EQ(window->GetSize().GetHeight(), natural.y);
            EXPECT_LT(window->GetSize().GetHeight(), rect.height);
        } else {
            EXPECT_NEAR(window->GetSize().GetHeight(), rect.height, 1);
        }
    }
    EXPECT_NE(dynamic_cast<wxButton*>(m_controls[0]), nullptr);
    EXPECT_EQ(m_dialog->GetDefaultItem(), m_controls[0]);
    EXPECT_NE(dynamic_cast<wxRadioButton*>(m_controls[3]), nullptr);
    EXPECT_NE(dynamic_cast<wxChoice*>(m_controls[8]), nullptr);
    // In ports such as wxGTK a wxComboBox is also a wxChoice, so the cast above would accept an
    // editable list too. This line rules that out.
    EXPECT_EQ(dynamic_cast<wxComboBox*>(m_controls[8]), nullptr);
    EXPECT_NE(dynamic_cast<wxComboBox*>(m_controls[9]), nullptr);
    EXPECT_NE(dynamic_cast<wxTextCtrl*>(m_controls[10]), nullptr);
    EXPECT_EQ(static_cast<wxTextCtrl*>(m_controls[10])->GetValue(), "text");
    EXPECT_NE(dynamic_cast<wxCheckBox*>(m_controls[11]), nullptr);
    EXPECT_NE(dynamic_cast<wxStaticBitmap*>(m_controls[13]), nullptr);
    EXPECT_NE(dynamic_cast<wxStaticBox*>(m_controls[14]), nullptr);
    EXPECT_TRUE(m_controls[5]->HasFlag(wxALIGN_RIGHT));
}

// wxWidgets appends each new child to its parent's list, and Tab follows that list by default.
// Creating the controls in another order, even at the right places, would change keyboard
// navigation.
TEST_F(TemplateBuilderTest, TabOrderIsTemplateOrder) {
    const wxWindowList& children = m_dialog->GetChildren();
    ASSERT_EQ(children.size(), m_controls.size());
    size_t i = 0;
    for (wxWindow* child : children) EXPECT_EQ(child, m_controls[i++]);
}

// GetLabelText removes mnemonic markers and turns "&&" into "&". The first label follows that
// convention already, while the no-prefix kind takes its text literally, so a single ampersand
// there must survive.
TEST_F(TemplateBuilderTest, LabelsShowAmpersandsAsTheirKindSays) {
    EXPECT_EQ(static_cast<wxStaticText*>(m_controls[2])->GetLabelText(), "A & B");
    EXPECT_EQ(static_cast<wxStaticText*>(m_controls[12])->GetLabelText(), "Tom & Jerry");
}

// Ids 201 and 202 form one group, 203 and 204 the other, split only by the right-aligned label
// between them in template order. Each choice must clear its own partner and leave the other
// group's selection alone.
TEST_F(TemplateBuilderTest, ALabelStartsANewRadioGroup) {
    auto radio = [&](int id) { return findControlAs<wxRadioButton>(*m_dialog, id); };
    radio(201)->SetValue(true);
    radio(203)->SetValue(true);
    EXPECT_TRUE(radio(201)->GetValue());  // another group: untouched
    radio(202)->SetValue(true);
    EXPECT_FALSE(radio(201)->GetValue());
    EXPECT_TRUE(radio(203)->GetValue());
    radio(204)->SetValue(true);
    EXPECT_FALSE(radio(203)->GetValue());
    EXPECT_TRUE(radio(202)->GetValue());
}

// Without being told, wxDialog looks for wxID_OK and wxID_CANCEL, so the builder has to register
// the template's ids with it.
TEST_F(TemplateBuilderTest, EnterAndEscapeIdsAreTheTemplateButtons) {
    EXPECT_EQ(m_dialog->GetAffirmativeId(), res::ID_OK);
    EXPECT_EQ(m_dialog->GetEscapeId(), res::ID_CANCEL);
}

TEST_F(TemplateBuilderTest, LookupsOfMissingIdsGiveNull) {
    // The fixture has three controls with id -1, and a lookup must not return the first of them.
    EXPECT_EQ(findControl(*m_dialog, -1), nullptr);
    EXPECT_EQ(findControl(*m_dialog, 999), nullptr);
    EXPECT_EQ(findControlAs<wxTextCtrl>(*m_dialog, 208), nullptr);  // a check box
    EXPECT_EQ(windowIdOf(-1), wxID_ANY);
    EXPECT_EQ(windowIdOf(res::ID_CANCEL), res::ID_CANCEL);
}

TEST(TemplateBuilder, ControlTooSmallForItsNaturalSizeGrowsTheWholeDialogEvenly) {
    constexpr std::array<res::ControlTemplate, 3> controls{{
        {-1, ControlKind::Label, 150, 10, 12, 8, "A label much wider than its box"},
        {301, ControlKind::Edit, 10, 30, 40, 14, ""},
        {302, ControlKind::CheckBox, 10, 50, 40, 10, "check"},
    }};
    const res::DialogTemplate tpl{100, "Labels", 200, 70, controls};
    wxDialog dialog(nullptr, wxID_ANY, "");
    const auto built = buildDialogControls(dialog, tpl);

    // The label's text decides the scale: it fits exactly, the others have room to spare.
    const double scale = templateScale(dialog);
    // Converting one unit would round to whole pixels. With an average character 7 pixels wide a
    // unit is 1.75 pixels: 4000 units give 7000, and dividing by 4000 restores 1.75.
    const wxSize base = dialog.ConvertDialogToPixels(wxSize(4000, 8000));
    const double unitX = base.x / 4000.0;
    // The label is 12 units wide. At 1.75 pixels a unit that is 21 pixels, so a text 210 pixels
    // wide would demand a scale of 10.
    EXPECT_NEAR(scale, naturalSize(*built[0]).x / (12 * unitX), 0.01);
    // Guards the premise: were the text to fit nearly as it is, the checks below would hardly
    // differ from an unscaled dialog.
    EXPECT_GT(scale, 2.0);
    EXPECT_GE(built[0]->GetSize().x, naturalSize(*built[0]).x);
    EXPECT_NEAR(built[0]->GetPosition().x, 150 * unitX * scale, 1.0);
    // Everything else grows by the same scale, the dialog too.
    EXPECT_NEAR(built[1]->GetSize().x, 40 * unitX * scale, 1.0);
    // Only a width was too small, yet heights and vertical positions grow by the same factor,
    // which keeps the dialog's proportions.
    EXPECT_NEAR(built[2]->GetPosition().y, 50 * (base.y / 8000.0) * scale, 1.0);
    EXPECT_NEAR(dialog.GetClientSize().x, 200 * unitX * scale, 1.0);
    EXPECT_NEAR(dialog.GetClientSize().y, 70 * (base.y / 8000.0) * scale, 1.0);
}

// Spare room must not shrink a dialog: both controls need less than their rectangles, and the
// scale stays at exactly 1.
TEST(TemplateBuilder, ControlsThatFitKeepTheFontsBaseUnits) {
    constexpr std::array<res::ControlTemplate, 2> controls{{
        {-1, ControlKind::Label, 10, 10, 150, 20, "Short"},
        {301, ControlKind::Button, 10, 40, 150, 40, "OK"},
    }};
    wxDialog dialog(nullptr, wxID_ANY, "");
    buildDialogControls(dialog, {100, "Roomy", 200, 100, controls});
    EXPECT_EQ(templateScale(dialog), 1.0);
    EXPECT_EQ(dialog.GetClientSize(), dialog.ConvertDialogToPixels(wxSize(200, 100)));
}

// In the template the first label spans 12 to 20. The list, from 10 down, covers all 8 units of
// it; the check box, from 17, only 3. The second label, 42 to 50, lies within the edit's 40 to 54.
TEST(TemplateBuilder, LabelIsCentredOnTheTallerControlOfItsRow) {
    // The label overlaps the list's row more than the check box's.
    constexpr std::array<res::ControlTemplate, 5> controls{{
        {-1, ControlKind::Label, 5, 12, 40, 8, "level"},
        {401, ControlKind::EditableList, 60, 10, 60, 60, ""},
        {402, ControlKind::CheckBox, 130, 17, 40, 10, "check"},
        {-1, ControlKind::Label, 5, 42, 40, 8, "time"},
        {403, ControlKind::Edit, 60, 40, 60, 14, ""},
    }};
    wxDialog dialog(nullptr, wxID_ANY, "");
    const auto built = buildDialogControls(dialog, {100, "Rows", 180, 70, controls});
    // Positions in the controls array: each label with the control it must be centred on.
    for (const auto& [label, control] : {std::pair{0, 1}, std::pair{3, 4}}) {
        const wxRect text = built[label]->GetRect();
        const wxRect row = built[control]->GetRect();
        SCOPED_TRACE(label);
        EXPECT_NEAR(text.y + text.height / 2.0, row.y + row.height / 2.0, 1.0);
        EXPECT_LT(text.height, row.height);
        // Centring moves a label only vertically; its left edge stays where the template puts it.
        EXPECT_EQ(text.x, controlRect(dialog, controls[label]).x);
    }
}

// The radio button spans 10 to 20, centre 15, and the edit 10 to 24, centre 17, so sharing a top
// edge is not enough: the button has to move down by about 2 units.
TEST(TemplateBuilder, CheckBoxIsCentredOnTheEditOfItsRow) {
    constexpr std::array<res::ControlTemplate, 2> controls{{
        {501, ControlKind::Radio, 5, 10, 50, 10, "time"},
        {502, ControlKind::Edit, 60, 10, 60, 14, ""},
    }};
    wxDialog dialog(nullptr, wxID_ANY, "");
    const auto built = buildDialogControls(dialog, {100, "Steps", 130, 30, controls});
    const wxRect radio = built[0]->GetRect();
    const wxRect edit = built[1]->GetRect();
    EXPECT_NEAR(radio.y + radio.height / 2.0, edit.y + edit.height / 2.0, 1.0);
    EXPECT_GE(radio.height, naturalSize(*built[0]).y);
}

// A push button does not count as the control of a row, though this one is taller. The title's
// centre is at 14 and the button's at 15, so centring on it would shift the title by a unit.
TEST(TemplateBuilder, LabelWithoutATallerControlOnItsRowKeepsItsPlace) {
    constexpr std::array<res::ControlTemplate, 2> controls{{
        {-1, ControlKind::CenterLabel, 10, 10, 100, 8, "title"},
        {res::ID_OK, ControlKind::DefaultButton, 120, 7, 50, 16, "OK"},
    }};
    wxDialog dialog(nullptr, wxID_ANY, "");
    const auto built = buildDialogControls(dialog, {100, "About", 180, 40, controls});
    EXPECT_EQ(built[0]->GetPosition().y, controlRect(dialog, controls[0]).y);
}

// Registering a cancel id that no button carries would leave Esc with nothing to press, so the
// builder must leave the escape id alone here.
TEST(TemplateBuilder, DialogWithoutCancelKeepsTheDefaultEscape) {
    constexpr std::array<res::ControlTemplate, 1> controls{
        {{res::ID_OK, ControlKind::DefaultButton, 10, 10, 50, 14, "OK"}}};
    wxDialog dialog(nullptr, wxID_ANY, "");
    buildDialogControls(dialog, {100, "About", 100, 40, controls});
    EXPECT_EQ(dialog.GetAffirmativeId(), res::ID_OK);
    EXPECT_EQ(dialog.GetEscapeId(), wxID_ANY);  // Esc falls back to the affirmative button
}

}  // namespace
}  // namespace quorvel::ui
