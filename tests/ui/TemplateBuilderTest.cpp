// Building a dialog from a template: kinds, ids, positions in dialog units, tab order,
// radio groups, mnemonics and the dialog's Enter and Esc ids.
#include <array>
#include <memory>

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
    {208, ControlKind::CheckBox, 70, 60, 60, 10, "check"},
    {209, ControlKind::CenterLabelNoPrefix, 5, 75, 80, 8, "Tom & Jerry"},
    {210, ControlKind::Icon, 100, 75, 20, 20, ""},
    {-1, ControlKind::GroupBox, 2, 2, 130, 35, "group"},
}};
constexpr res::DialogTemplate kFixture{500, "Fixture", 140, 120, kFixtureControls};

class TemplateBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dialog = std::make_unique<wxDialog>(nullptr, wxID_ANY, "");
        m_controls = buildDialogControls(*m_dialog, kFixture);
    }
    std::unique_ptr<wxDialog> m_dialog;
    std::vector<wxWindow*> m_controls;
};

TEST_F(TemplateBuilderTest, MakesEachKindWithItsIdAndPlace) {
    ASSERT_EQ(m_controls.size(), kFixtureControls.size());
    EXPECT_EQ(m_dialog->GetTitle(), "Fixture");
    EXPECT_EQ(m_dialog->GetClientSize(), m_dialog->ConvertDialogToPixels(wxSize(140, 120)));
    for (size_t i = 0; i < kFixtureControls.size(); ++i) {
        const auto& control = kFixtureControls[i];
        wxWindow* window = m_controls[i];
        SCOPED_TRACE(i);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetParent(), m_dialog.get());
        if (control.id != -1) {
            EXPECT_EQ(window->GetId(), control.id);
            EXPECT_EQ(findControl(*m_dialog, control.id), window);
        }
        const wxPoint pos = m_dialog->ConvertDialogToPixels(wxPoint(control.x, control.y));
        const wxSize size = m_dialog->ConvertDialogToPixels(wxSize(control.w, control.h));
        EXPECT_EQ(window->GetPosition().x, pos.x);
        EXPECT_EQ(window->GetSize().GetWidth(), size.GetWidth());
        const bool checkLike = control.kind == ControlKind::CheckBox || control.kind == ControlKind::Radio;
        if (checkLike) {
            // It may grow to the toolkit's height, about the same centre.
            EXPECT_GE(window->GetSize().GetHeight(), size.GetHeight());
            EXPECT_NEAR(window->GetPosition().y + window->GetSize().GetHeight() / 2.0,
                        pos.y + size.GetHeight() / 2.0, 1.0);
        } else {
            EXPECT_EQ(window->GetPosition().y, pos.y);
        }
        // A list's template height is its dropped-down height, not its own.
        if (control.kind != ControlKind::List && control.kind != ControlKind::EditableList &&
            control.kind != ControlKind::Edit && !checkLike) {
            EXPECT_EQ(window->GetSize().GetHeight(), size.GetHeight());
        }
        if (control.kind == ControlKind::List || control.kind == ControlKind::EditableList) {
            EXPECT_LT(window->GetSize().GetHeight(), size.GetHeight());
        }
    }
    EXPECT_NE(dynamic_cast<wxButton*>(m_controls[0]), nullptr);
    EXPECT_EQ(m_dialog->GetDefaultItem(), m_controls[0]);
    EXPECT_NE(dynamic_cast<wxRadioButton*>(m_controls[3]), nullptr);
    EXPECT_NE(dynamic_cast<wxChoice*>(m_controls[8]), nullptr);
    EXPECT_EQ(dynamic_cast<wxComboBox*>(m_controls[8]), nullptr);
    EXPECT_NE(dynamic_cast<wxComboBox*>(m_controls[9]), nullptr);
    EXPECT_NE(dynamic_cast<wxTextCtrl*>(m_controls[10]), nullptr);
    EXPECT_EQ(static_cast<wxTextCtrl*>(m_controls[10])->GetValue(), "text");
    EXPECT_NE(dynamic_cast<wxCheckBox*>(m_controls[11]), nullptr);
    EXPECT_NE(dynamic_cast<wxStaticBitmap*>(m_controls[13]), nullptr);
    EXPECT_NE(dynamic_cast<wxStaticBox*>(m_controls[14]), nullptr);
    EXPECT_TRUE(m_controls[5]->HasFlag(wxALIGN_RIGHT));
}

TEST_F(TemplateBuilderTest, TabOrderIsTemplateOrder) {
    const wxWindowList& children = m_dialog->GetChildren();
    ASSERT_EQ(children.size(), m_controls.size());
    size_t i = 0;
    for (wxWindow* child : children) EXPECT_EQ(child, m_controls[i++]);
}

TEST_F(TemplateBuilderTest, LabelsShowAmpersandsAsTheirKindSays) {
    EXPECT_EQ(static_cast<wxStaticText*>(m_controls[2])->GetLabelText(), "A & B");
    EXPECT_EQ(static_cast<wxStaticText*>(m_controls[12])->GetLabelText(), "Tom & Jerry");
}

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

TEST_F(TemplateBuilderTest, EnterAndEscapeIdsAreTheTemplateButtons) {
    EXPECT_EQ(m_dialog->GetAffirmativeId(), res::ID_OK);
    EXPECT_EQ(m_dialog->GetEscapeId(), res::ID_CANCEL);
}

TEST_F(TemplateBuilderTest, LookupsOfMissingIdsGiveNull) {
    EXPECT_EQ(findControl(*m_dialog, -1), nullptr);
    EXPECT_EQ(findControl(*m_dialog, 999), nullptr);
    EXPECT_EQ(findControlAs<wxTextCtrl>(*m_dialog, 208), nullptr);  // a check box
    EXPECT_EQ(windowIdOf(-1), wxID_ANY);
    EXPECT_EQ(windowIdOf(res::ID_CANCEL), res::ID_CANCEL);
}

TEST(TemplateBuilder, LabelTooNarrowForItsTextGrowsLeftKeepingItsRightEdge) {
    constexpr std::array<res::ControlTemplate, 2> controls{{
        {-1, ControlKind::Label, 150, 10, 12, 8, "A label much wider than its box"},
        {-1, ControlKind::Label, 2, 30, 12, 8, "Another label much wider than its box"},
    }};
    wxDialog dialog(nullptr, wxID_ANY, "");
    const auto built = buildDialogControls(dialog, {100, "Labels", 200, 50, controls});
    const wxRect first = built[0]->GetRect();
    EXPECT_EQ(first.GetRight(), controlRect(dialog, controls[0]).GetRight());
    EXPECT_GE(first.width, built[0]->GetBestSize().x);
    // With no room to the left it stops at the dialog's edge.
    EXPECT_EQ(built[1]->GetPosition().x, 0);
    EXPECT_EQ(built[1]->GetRect().GetRight(), controlRect(dialog, controls[1]).GetRight());
}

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
