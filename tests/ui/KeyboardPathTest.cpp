// The main dialog driven from the keyboard and the mouse as a user drives it: every key
// and click goes through the display server, and the focus only ever moves by Tab,
// Shift+Tab or a click. Tab order, Enter from the lists, fields and boxes, Space on the
// check boxes, the arrows between the radio buttons, Esc on an open list and F1.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/uiaction.h>

#include "engine/EngineTesting.h"
#include "res/ResourceIds.h"
#include "res/ToneTemplate.h"
#include "tests/ui/GuiTestSupport.h"
#include "ui/TemplateBuilder.h"
#include "ui/ToneDialog.h"

namespace quorvel::ui {
namespace {

using namespace std::chrono_literals;
using res::ControlKind;
using testing::ModalRecorder;
using testing::pressKey;
using testing::pumpFor;
using testing::pumpUntil;

// The template id of the control holding the focus; 0 when none does.
int focusIdIn(const wxWindow& dialog) {
    const wxWindow* focus = focusedControl(dialog);
    return focus ? focus->GetId() : 0;
}

bool isTabStopKind(ControlKind kind) {
    switch (kind) {
        case ControlKind::DefaultButton:
        case ControlKind::Button:
        case ControlKind::List:
        case ControlKind::EditableList:
        case ControlKind::Edit:
        case ControlKind::CheckBox:
        case ControlKind::CenterCheckBox:
            return true;
        default:
            return false;
    }
}

class KeyboardPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        FMOD::testing::reset();
        AudioOutputChoice output;
        output.output = FMOD_OUTPUTTYPE_NOSOUND;
        m_dialog = std::make_unique<ToneDialog>(nullptr, nullptr, output);
        ASSERT_TRUE(m_dialog->engineOpened());
        m_dialog->Show();
        ASSERT_TRUE(pumpUntil([&] { return m_dialog->IsShownOnScreen(); }));
        m_dialog->Raise();
        // The dialog starts with the focus on "Старт".
        ASSERT_TRUE(pumpUntil([&] { return focusId() == res::ID_OK; })) << focusId();
    }
    void TearDown() override {
        if (m_dialog && m_dialog->running()) m_dialog->ProcessWindowEvent(*startClick());
        m_dialog.reset();
        FMOD::testing::reset();
    }

    std::unique_ptr<wxCommandEvent> startClick() {
        auto event = std::make_unique<wxCommandEvent>(wxEVT_BUTTON, res::ID_OK);
        event->SetEventObject(&control<wxWindow>(res::ID_OK));
        return event;
    }

    template <class Control>
    Control& control(int id) {
        auto* found = findControlAs<Control>(*m_dialog, id);
        if (!found) throw std::runtime_error("control " + std::to_string(id) + " missing");
        return *found;
    }
    int focusId() const { return focusIdIn(*m_dialog); }

    // The tab stops in template order: the buttons, lists, edits and check boxes. The
    // radio buttons are none; a click reaches them.
    std::vector<int> expectedTabStops() {
        std::vector<int> stops;
        for (const auto& entry : res::toneDialogTemplate().controls) {
            if (isTabStopKind(entry.kind)) stops.push_back(entry.id);
        }
        return stops;
    }

    // Presses Tab (or Shift+Tab) until `id` has the focus, at most once round the window.
    bool tabTo(int id, bool backwards = false) {
        for (int i = 0; i < 40 && focusId() != id; ++i) pressTab(backwards);
        return focusId() == id;
    }
    // Every Tab moves the focus: waits for it to leave its control (a little while, on a
    // loaded machine), so that no press overtakes the last one.
    void pressTab(bool backwards = false) {
        const int before = focusId();
        pressKey(WXK_TAB, backwards ? wxMOD_SHIFT : wxMOD_NONE);
        pumpUntil([&] { return focusId() != before; }, 1s);
    }

    // A left click at a point of `window`, given as fractions of its width and height.
    void clickAt(wxWindow& window, double across, double down) {
        const wxRect rect = window.GetScreenRect();
        wxUIActionSimulator mouse;
        mouse.MouseMove(rect.x + static_cast<int>(rect.width * across),
                        rect.y + static_cast<int>(rect.height * down));
        pumpFor(50ms);
        mouse.MouseClick();
        pumpFor(100ms);
    }
    // Opens a list with the mouse: a drop-down list anywhere, an editable list on its
    // arrow at the right end.
    bool openByClick(wxWindow& list) {
        const bool editable = dynamic_cast<wxComboBox*>(&list) != nullptr;
        clickAt(list, editable ? 0.92 : 0.5, 0.5);
        return pumpUntil([&] { return listIsOpen(list); }, 2s);
    }

    // Enter once starts the tone, once more stops it; `enter` is the main or keypad key.
    void expectEnterStartsAndStops(int firstEnter = WXK_RETURN, int secondEnter = WXK_RETURN) {
        pressKey(firstEnter);
        EXPECT_TRUE(pumpUntil([&] { return m_dialog->running(); }, 2s)) << "Enter did not start";
        pressKey(secondEnter);
        EXPECT_TRUE(pumpUntil([&] { return !m_dialog->running(); }, 2s)) << "Enter did not stop";
        EXPECT_FALSE(m_dialog->dialogEnded());
    }

    std::unique_ptr<ToneDialog> m_dialog;
};

TEST_F(KeyboardPathTest, TabRunsThroughTheControlsInTemplateOrder) {
    const std::vector<int> stops = expectedTabStops();
    ASSERT_EQ(stops.front(), res::ID_OK);

    // One round forward, back on "Старт": each editable list is one stop.
    std::vector<int> forward;
    for (size_t i = 0; i < stops.size(); ++i) {
        pressTab();
        forward.push_back(focusId());
    }
    std::vector<int> expected(stops.begin() + 1, stops.end());
    expected.push_back(res::ID_OK);
    EXPECT_EQ(forward, expected);

    // Shift+Tab goes the same way back.
    std::vector<int> backward;
    for (size_t i = 0; i < stops.size(); ++i) {
        pressTab(true);
        backward.push_back(focusId());
    }
    expected.assign(stops.rbegin(), stops.rend());
    EXPECT_EQ(backward, expected);
}

// How the user gives a drop-down list the focus before pressing Enter on it.
enum class Approach { Tab, ShiftTab, ClickThenEsc, ClickThenPick };

struct ListCase {
    int id;
    Approach approach;
};

void PrintTo(const ListCase& c, std::ostream* out) {
    static const char* const names[] = {"Tab", "Shift+Tab", "click, Esc", "click, Down, Enter"};
    *out << c.id << " by " << names[static_cast<int>(c.approach)];
}

class EnterOnListTest : public KeyboardPathTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(EnterOnListTest, EnterOnTheClosedListPressesStart) {
    const ListCase& c = GetParam();
    auto& list = control<wxChoice>(c.id);
    const int before = list.GetSelection();
    int expectedSelection = before;
    switch (c.approach) {
        case Approach::Tab:
            ASSERT_TRUE(tabTo(c.id));
            break;
        case Approach::ShiftTab:
            ASSERT_TRUE(tabTo(c.id, true));
            break;
        case Approach::ClickThenEsc:
            ASSERT_TRUE(openByClick(list));
            pressKey(WXK_ESCAPE);
            break;
        case Approach::ClickThenPick:
            // On an open list Enter still picks the highlighted item and closes the list.
            ASSERT_TRUE(openByClick(list));
            pressKey(WXK_DOWN);
            pressKey(WXK_RETURN);
            expectedSelection = before + 1;
            break;
    }
    ASSERT_TRUE(pumpUntil([&] { return !listIsOpen(list); }, 2s));
    EXPECT_FALSE(m_dialog->running());
    EXPECT_FALSE(m_dialog->dialogEnded()) << "Esc on the open list closed the window";
    ASSERT_EQ(focusId(), c.id);
    EXPECT_EQ(list.GetSelection(), expectedSelection);

    pressKey(WXK_RETURN);
    ASSERT_TRUE(pumpUntil([&] { return m_dialog->running(); }, 2s)) << "Enter did not start";
    EXPECT_FALSE(listIsOpen(list));
    EXPECT_EQ(list.GetSelection(), expectedSelection);
    const std::int32_t index = c.id == res::IDC_WAVEFORM ? m_dialog->m_settings.waveform
                                                        : m_dialog->m_settings.mode;
    EXPECT_EQ(index, expectedSelection);
    // The keypad's Enter stops it again.
    pressKey(WXK_NUMPAD_ENTER);
    EXPECT_TRUE(pumpUntil([&] { return !m_dialog->running(); }, 2s)) << "keypad Enter did not stop";
    EXPECT_FALSE(listIsOpen(list));
    EXPECT_EQ(focusId(), c.id);
}

std::vector<ListCase> listCases() {
    std::vector<ListCase> cases;
    for (int id : {res::IDC_WAVEFORM, res::IDC_CHANGE_MODE})
        for (Approach approach :
             {Approach::Tab, Approach::ShiftTab, Approach::ClickThenEsc, Approach::ClickThenPick})
            cases.push_back({id, approach});
    return cases;
}

std::string listCaseName(const ::testing::TestParamInfo<ListCase>& info) {
    static const char* const names[] = {"Tab", "ShiftTab", "ClickEsc", "ClickPick"};
    return std::string(info.param.id == res::IDC_WAVEFORM ? "Waveform" : "Mode") +
           names[static_cast<int>(info.param.approach)];
}

INSTANTIATE_TEST_SUITE_P(BothLists, EnterOnListTest, ::testing::ValuesIn(listCases()),
                         listCaseName);

TEST_F(KeyboardPathTest, EnterStartsAndStopsFromEveryTabStopButCancel) {
    // Enter presses "Старт" wherever the focus is, except on the other push button.
    for (int id : expectedTabStops()) {
        if (id == res::ID_CANCEL) continue;
        SCOPED_TRACE(id);
        ASSERT_TRUE(tabTo(id));
        auto* box = dynamic_cast<wxCheckBox*>(&control<wxWindow>(id));
        const bool ticked = box && box->IsChecked();
        expectEnterStartsAndStops();
        EXPECT_EQ(focusId(), id);
        if (box) {
            EXPECT_EQ(box->IsChecked(), ticked) << "Enter toggled the check box";
        }
    }
}

TEST_F(KeyboardPathTest, SpaceTogglesTheCheckBoxes) {
    for (int id : {res::IDC_CYCLIC, res::IDC_DIPS}) {
        SCOPED_TRACE(id);
        auto& box = control<wxCheckBox>(id);
        ASSERT_TRUE(tabTo(id));
        const bool before = box.IsChecked();
        pressKey(' ');
        EXPECT_TRUE(pumpUntil([&] { return box.IsChecked() != before; }));
        pressKey(' ');
        EXPECT_TRUE(pumpUntil([&] { return box.IsChecked() == before; }));
        EXPECT_FALSE(m_dialog->running());
    }
}

TEST_F(KeyboardPathTest, ArrowsMoveBetweenTheRadioButtons) {
    auto& byTime = control<wxRadioButton>(res::IDC_STEP_BY_TIME);
    auto& byFreq = control<wxRadioButton>(res::IDC_STEP_BY_FREQ);
    clickAt(byTime, 0.1, 0.5);
    ASSERT_TRUE(pumpUntil([&] { return focusId() == res::IDC_STEP_BY_TIME; }));
    // Down and Right go to the next button, Up and Left to the previous one, round the
    // group's ends; the button moved to is selected.
    const std::pair<int, int> moves[] = {
        {WXK_DOWN, res::IDC_STEP_BY_FREQ}, {WXK_DOWN, res::IDC_STEP_BY_TIME},
        {WXK_UP, res::IDC_STEP_BY_FREQ},   {WXK_UP, res::IDC_STEP_BY_TIME},
        {WXK_RIGHT, res::IDC_STEP_BY_FREQ}, {WXK_RIGHT, res::IDC_STEP_BY_TIME},
        {WXK_LEFT, res::IDC_STEP_BY_FREQ},  {WXK_LEFT, res::IDC_STEP_BY_TIME}};
    for (const auto& [key, target] : moves) {
        SCOPED_TRACE(key);
        pressKey(key);
        EXPECT_TRUE(pumpUntil([&, target = target] { return focusId() == target; }));
        EXPECT_EQ(byFreq.GetValue(), target == res::IDC_STEP_BY_FREQ);
        EXPECT_EQ(byTime.GetValue(), target == res::IDC_STEP_BY_TIME);
    }
    EXPECT_FALSE(m_dialog->running());
}

TEST_F(KeyboardPathTest, EscOnAnOpenListClosesOnlyTheList) {
    for (const auto& entry : res::toneDialogTemplate().controls) {
        if (entry.kind != ControlKind::List && entry.kind != ControlKind::EditableList) continue;
        SCOPED_TRACE(entry.id);
        wxWindow& list = control<wxWindow>(entry.id);
        ASSERT_TRUE(openByClick(list));
        pressKey(WXK_ESCAPE);
        EXPECT_TRUE(pumpUntil([&] { return !listIsOpen(list); }, 2s));
        pumpFor(100ms);
        ASSERT_FALSE(m_dialog->dialogEnded());
        // The list keeps the focus the click gave it.
        EXPECT_EQ(focusId(), entry.id);
    }
    // With no list open, Esc cancels the dialog.
    pressKey(WXK_ESCAPE);
    EXPECT_TRUE(pumpUntil([&] { return m_dialog->dialogEnded(); }, 2s));
}

TEST_F(KeyboardPathTest, F1OpensAboutFromEveryTabStop) {
    for (int id : expectedTabStops()) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(tabTo(id));
        ModalRecorder recorder;
        pressKey(WXK_F1);
        EXPECT_TRUE(pumpUntil([&] { return !recorder.titles.empty(); }, 2s));
        EXPECT_EQ(recorder.titles, std::vector<std::string>{"About Quorvel"});
        EXPECT_FALSE(m_dialog->running());
    }
}

}  // namespace
}  // namespace quorvel::ui
