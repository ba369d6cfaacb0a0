// Settings that cannot play are refused at "Старт", as a user meets it: after a sweep
// at 700 Hz, the user picks a mode, clicks into a field, types a value the sweep
// cannot play and presses Enter. Exactly one error box names the
// field's label and the limit in Russian; the dialog stays idle, and nothing plays:
// no new channel, the channel still paused, the oscillator still at 700 Hz.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "engine/EngineTesting.h"
#include "res/ResourceIds.h"
#include "tests/ui/GuiTestSupport.h"
#include "ui/TemplateBuilder.h"
#include "ui/ToneDialog.h"

namespace quorvel::ui {
namespace {

using namespace std::chrono_literals;
using Call = FMOD::testing::Call;

struct SeenBox {
    std::string caption;
    std::string message;
    long style;
};

// Sees each message box as it is about to show and answers it with OK.
class BoxRecorder final : public wxModalDialogHook {
public:
    BoxRecorder() { Register(); }
    ~BoxRecorder() override { Unregister(); }
    std::vector<SeenBox> seen;

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            seen.push_back({box->GetCaption().utf8_string(), box->GetMessage().utf8_string(),
                            box->GetMessageDialogStyle()});
        }
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

class NullSink final : public MessageSink {
public:
    void showAudioError(const std::string&) override {}
    void showVersionError(const std::string&) override {}
};

struct RefusedStart {
    const char* name;
    int mode;          // the item of "Изменение частоты" the user picks
    int field;         // the field the user types into
    const char* typed;
    const char* message;
};

class StartCheckBox : public ::testing::TestWithParam<RefusedStart> {
protected:
    void SetUp() override { FMOD::testing::reset(); }
    void TearDown() override {
        m_dialog.reset();
        FMOD::testing::reset();
    }

    template <class Control>
    Control& control(int id) {
        auto* found = findControlAs<Control>(*m_dialog, id);
        if (!found) throw std::runtime_error("control " + std::to_string(id) + " missing");
        return *found;
    }

    // A click in the middle of `window`, through the X server.
    void clickInto(wxWindow& window) {
        wxUIActionSimulator simulator;
        const wxRect rect = window.GetScreenRect();
        simulator.MouseMove(rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2);
        testing::pumpFor(50ms);
        simulator.MouseClick();
        testing::pumpUntil([&] { return wxWindow::FindFocus() == &window; }, 2s);
    }

    // Types `text` over the whole of the focused field: to its end, back over what it
    // holds, then the new text.
    void typeOver(wxTextCtrl& field, const char* text) {
        testing::pressKey(WXK_END);
        for (std::size_t n = field.GetValue().length(); n > 0; --n) testing::pressKey(WXK_BACK);
        for (const char* c = text; *c; ++c) testing::pressKey(*c);
    }

    NullSink m_sink;
    std::unique_ptr<ToneDialog> m_dialog;
};

TEST_P(StartCheckBox, OneBoxNamesTheFieldAndNothingPlays) {
    const RefusedStart& c = GetParam();
    AudioOutputChoice output;
    output.output = FMOD_OUTPUTTYPE_NOSOUND;
    output.sampleRate = 44100;
    m_dialog = std::make_unique<ToneDialog>(nullptr, &m_sink, output);
    ASSERT_TRUE(m_dialog->engineOpened());
    m_dialog->Show();
    ASSERT_TRUE(testing::pumpUntil([&] { return m_dialog->IsShownOnScreen(); }));

    // The previous sweep: a constant 700 Hz, started and stopped.
    wxChoice& mode = control<wxChoice>(res::IDC_CHANGE_MODE);
    mode.SetSelection(2);
    control<wxTextCtrl>(res::IDC_FREQ_FROM).ChangeValue("700");
    wxButton& start = control<wxButton>(res::ID_OK);
    testing::click(start);
    ASSERT_TRUE(m_dialog->running());
    ASSERT_TRUE(testing::pumpUntil([&] {
        return control<wxStaticText>(res::IDC_SHOW_RATE).GetLabel() == wxString::FromUTF8("700.0 Гц");
    }));
    testing::click(start);
    ASSERT_FALSE(m_dialog->running());
    const int played = FMOD::testing::callCount(Call::SystemPlayDSP);

    // The user: the mode is picked (GTK's drop-down list takes no arrow keys, so the
    // pick is made as the list would leave it), the window has the keyboard, a click
    // puts the caret into the field, the value is typed over its text, Enter starts.
    mode.SetSelection(c.mode);
    ASSERT_TRUE(testing::focusForKeys(start));
    wxTextCtrl& field = control<wxTextCtrl>(c.field);
    clickInto(field);
    ASSERT_EQ(wxWindow::FindFocus(), &field);
    typeOver(field, c.typed);
    ASSERT_EQ(field.GetValue(), c.typed);

    BoxRecorder boxes;
    testing::pressKey(WXK_RETURN);
    ASSERT_TRUE(testing::pumpUntil([&] { return !boxes.seen.empty(); }, 2s));
    testing::pumpFor(200ms);

    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].caption, "Ошибка");
    EXPECT_EQ(boxes.seen[0].message, c.message);
    EXPECT_EQ(boxes.seen[0].style & (wxOK | wxCANCEL | wxYES_NO), wxOK);
    EXPECT_EQ(boxes.seen[0].style & wxICON_MASK, wxICON_ERROR);

    // Idle, and silent: no sweep started, the channel still paused at the old rate.
    EXPECT_FALSE(m_dialog->running());
    EXPECT_EQ(m_dialog->displayTimerId(), 0u);
    EXPECT_EQ(start.GetLabel(), wxString::FromUTF8("Старт"));
    EXPECT_EQ(FMOD::testing::callCount(Call::SystemPlayDSP), played);
    bool paused = false;
    ASSERT_EQ(FMOD_Channel_GetPaused(m_dialog->m_channel, &paused), FMOD_OK);
    EXPECT_TRUE(paused);
    float rate = 0.0f;
    ASSERT_EQ(FMOD_DSP_GetParameter(m_dialog->m_oscillator, FMOD_DSP_OSCILLATOR_RATE, &rate), FMOD_OK);
    EXPECT_EQ(rate, 700.0f);
    EXPECT_EQ(control<wxStaticText>(res::IDC_SHOW_RATE).GetLabel(), wxString::FromUTF8("700.0 Гц"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartCheckBox,
    ::testing::Values(
        RefusedStart{"ConstantAboveHalfTheRate", 2, res::IDC_FREQ_FROM, "30000",
                     "Частота от, Гц: 30000 Гц выше половины частоты дискретизации вывода, 22050 Гц"},
        RefusedStart{"SmoothEndAboveTheOscillator", 0, res::IDC_FREQ_TO, "22020",
                     "Частота до, Гц: 22020 Гц выше наибольшей частоты генератора, 22000 Гц"},
        RefusedStart{"LogarithmicFromZero", 3, res::IDC_FREQ_FROM, "0",
                     "Частота от, Гц: для логарифмического изменения отношение «Частота до» к «Частота от» "
                     "должно быть положительным, а не 22000 / 0"},
        RefusedStart{"BandsWithoutAStepTime", 4, res::IDC_STEP_TIME, "0",
                     "Времени, мс: 0 мс — значение должно быть больше 0 мс"}),
    [](const ::testing::TestParamInfo<RefusedStart>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel::ui
