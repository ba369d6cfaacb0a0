// The real main dialog under Xvfb, with the engine on its no-sound output unless a
// test chooses otherwise: initial state, start/tick/stop, the one-shot end, Cancel in
// its forms, Enter, the display under a Russian locale and the start-up failure.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <clocale>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/EngineTesting.h"
#include "res/ResourceIds.h"
#include "tests/support/TestPlatform.h"
#include "tests/ui/GuiTestSupport.h"
#include "ui/TemplateBuilder.h"
#include "ui/ToneDialog.h"

namespace quorvel::ui {
namespace {

using namespace std::chrono_literals;
using testing::click;
using testing::focusForKeys;
using testing::ModalRecorder;
using testing::pressKey;
using testing::pumpFor;
using testing::pumpUntil;
using Call = FMOD::testing::Call;

// The literals hold UTF-8 bytes. Building a wxString straight from `const char*` would decode them
// by the current locale, and Cyrillic text could then compare unequal.
wxString u8(const char* text) { return wxString::FromUTF8(text); }

// One type serves both kinds of message, so that a test can check their total count and their
// order in a single vector.
struct Message {
    bool version;  // a version box rather than an engine error box
    std::string text;
};

// Stands in for the dialog's message boxes. The texts are stored instead of shown, so a failure
// never stops the test in a modal box that nobody answers.
class RecordingSink final : public MessageSink {
public:
    void showAudioError(const std::string& text) override { messages.push_back({false, text}); }
    void showVersionError(const std::string& text) override { messages.push_back({true, text}); }
    std::vector<Message> messages;
};

// The default for `open()`. Only the output type is set; the remaining fields keep the defaults of
// `AudioOutputChoice`.
AudioOutputChoice noSound() {
    AudioOutputChoice choice;
    choice.output = FMOD_OUTPUTTYPE_NOSOUND;
    return choice;
}

// The engine's call counts and injected failures outlive a single test, so they are reset on both
// sides of it. Tests arrange their failures after SetUp and before `open()`, because the dialog
// opens the engine while it is being constructed.
class ToneDialogTest : public ::testing::Test {
protected:
    void SetUp() override { FMOD::testing::reset(); }
    void TearDown() override {
        // The dialog goes first: its destruction still calls the engine, and those calls must not
        // land in the counts after the reset.
        m_dialog.reset();
        FMOD::testing::reset();
    }

    // Constructs the dialog without showing it or checking the engine, so the tests of failed
    // starts can use it too. The caller gets a reference to an object that `m_dialog` owns and
    // that is gone after `m_dialog.reset()`.
    ToneDialog& open(const AudioOutputChoice& output = noSound()) {
        m_dialog = std::make_unique<ToneDialog>(nullptr, &m_sink, output);
        return *m_dialog;
    }
    // Uses EXPECT here because the ASSERT macros return from a void function only, and this one
    // returns a reference. The pump lets the window really appear before a test sends it clicks or
    // keys.
    ToneDialog& openShown() {
        ToneDialog& dialog = open();
        EXPECT_TRUE(dialog.engineOpened());
        dialog.Show();
        pumpUntil([&] { return dialog.IsShownOnScreen(); });
        return dialog;
    }

    // Throws when the control is absent or has another type, since a reference cannot stand for
    // "not found" and ASSERT cannot be used in a function with a result. The test then fails with
    // the id in its message.
    template <class Control>
    Control& control(int id) {
        auto* found = findControlAs<Control>(*m_dialog, id);
        if (!found) throw std::runtime_error("control " + std::to_string(id) + " missing");
        return *found;
    }
    wxString label(int id) { return control<wxStaticText>(id).GetLabel(); }
    wxButton& startStop() { return control<wxButton>(res::ID_OK); }

    // Waits for the first tick of a running sweep to have filled the display.
    bool waitForDisplay() {
        // Relies on the rate label being empty before the first sweep. A stop leaves the last text
        // in place, so in a second sweep of the same dialog this would return true at once; such a
        // test has to wait for the expected text itself.
        return pumpUntil([&] { return !label(res::IDC_SHOW_RATE).empty(); });
    }

    // Idle means three things that could drift apart: the sweep's state, the display timer and the
    // button's caption. Cancel, for one, ends the sweep but leaves the timer's id at 1, so that
    // test checks the parts separately.
    void expectIdle() {
        EXPECT_FALSE(m_dialog->running());
        EXPECT_EQ(m_dialog->displayTimerId(), 0u);
        EXPECT_EQ(startStop().GetLabel(), u8("Старт"));
    }
    void expectRunning() {
        EXPECT_TRUE(m_dialog->running());
        EXPECT_EQ(m_dialog->displayTimerId(), 1u);
        EXPECT_EQ(startStop().GetLabel(), u8("Стоп"));
    }

    // Declared before the dialog, so it is destroyed after it. The dialog holds a pointer to the
    // sink and may still report through it while closing.
    RecordingSink m_sink;
    std::unique_ptr<ToneDialog> m_dialog;
};

// Takes wxItemContainer, the base that pick-only and editable lists share, so one loop can check
// both kinds.
std::vector<std::string> itemsOf(const wxItemContainer& list) {
    std::vector<std::string> items;
    for (unsigned i = 0; i < list.GetCount(); ++i) items.push_back(list.GetString(i).utf8_string());
    return items;
}

// `selected` is an index into `items` and must be valid, because the test also uses it to look up
// the text expected in an editable list's field.
struct ListState {
    int id;
    std::vector<std::string> items;
    int selected;
};

TEST_F(ToneDialogTest, StartsIdleWithTheInitialContents) {
    ToneDialog& dialog = openShown();
    expectIdle();
    EXPECT_TRUE(m_sink.messages.empty());
    EXPECT_EQ(dialog.GetTitle(), "Quorvel");
    // An invented control that covers the whole template, 332 by 334 dialog units. Passing it
    // through `controlRect` gives the expected size in pixels under whatever font and scale the
    // run has, where a fixed pixel size would hold for one setup only.
    const res::ControlTemplate clientArea{-1, res::ControlKind::Label, 0, 0, 332, 334, ""};
    EXPECT_EQ(dialog.GetClientSize(), controlRect(dialog, clientArea).GetSize());

    // The order of items matters as much as their texts, since other tests pick by index. The two
    // level lists run in opposite directions: index 0 of the first is "100.0", while index 1 of
    // the dip list is "25.0".
    const ListState lists[] = {
        {res::IDC_WAVEFORM, {"Синусоидальная", "Прямоугольная", "Пилообразная", "Треугольная", "Белый шум",
                               "Розовый шум", "Коричневый шум"}, 0},
        {res::IDC_LEVEL, {"100.0", "80.0", "50.0", "25.0", "0.0"}, 0},
        {res::IDC_DIP_LEVEL, {"0.0", "25.0", "50.0", "80.0", "100.0"}, 1},
        {res::IDC_SAMPLE_RATE, {"44100", "22050", "11025"}, 0},
        {res::IDC_PAN, {"0", "0.5", "1.0", "-0.5", "-1.0"}, 0},
        {res::IDC_CHANGE_MODE, {"Плавное", "Ступенчатое", "Без изменения", "Логарифмическое", "По третям октавы"}, 0},
        {res::IDC_DIP_SPACING, {"4000"}, 0},
        {res::IDC_DIP_WIDTH, {"400"}, 0},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.id);
        wxWindow& window = control<wxWindow>(list.id);
        auto* items = dynamic_cast<wxItemContainer*>(&window);
        ASSERT_NE(items, nullptr);
        EXPECT_EQ(itemsOf(*items), list.items);
        EXPECT_EQ(items->GetSelection(), list.selected);
        // An editable list's field holds the selected item, which the start path reads.
        if (auto* combo = dynamic_cast<wxComboBox*>(&window)) {
            EXPECT_EQ(combo->GetValue().utf8_string(), list.items[list.selected]);
        }
    }
    // The two pick-only lists really are pick-only.
    EXPECT_NE(dynamic_cast<wxChoice*>(&control<wxWindow>(res::IDC_WAVEFORM)), nullptr);
    // The wxChoice cast above is not enough by itself: in wxGTK wxComboBox derives from wxChoice,
    // so an editable list would pass it too.
    EXPECT_EQ(dynamic_cast<wxComboBox*>(&control<wxWindow>(res::IDC_WAVEFORM)), nullptr);
    EXPECT_EQ(dynamic_cast<wxComboBox*>(&control<wxWindow>(res::IDC_CHANGE_MODE)), nullptr);

    const std::pair<int, const char*> edits[] = {
        {res::IDC_FREQ_FROM, "1.0"}, {res::IDC_FREQ_TO, "22000"}, {res::IDC_DURATION, "10.0"},
        {res::IDC_STEP_TIME, "200"}, {res::IDC_STEP_FREQ, "2000"}};
    for (const auto& [id, text] : edits)
        EXPECT_EQ(control<wxTextCtrl>(id).GetValue(), u8(text)) << id;

    // The display stays blank until a sweep starts. `waitForDisplay()` depends on this for the
    // rate label.
    for (int id : {res::IDC_SHOW_WAVEFORM, res::IDC_SHOW_LEVEL, res::IDC_SHOW_CHANNEL_FREQ,
                   res::IDC_SHOW_PAN, res::IDC_SHOW_RATE})
        EXPECT_TRUE(label(id).empty()) << id;

    EXPECT_TRUE(control<wxCheckBox>(res::IDC_CYCLIC).IsChecked());
    EXPECT_FALSE(control<wxCheckBox>(res::IDC_DIPS).IsChecked());
    EXPECT_TRUE(control<wxRadioButton>(res::IDC_STEP_BY_TIME).GetValue());
    EXPECT_FALSE(control<wxRadioButton>(res::IDC_STEP_BY_FREQ).GetValue());
    EXPECT_EQ(control<wxButton>(res::ID_CANCEL).GetLabel(), "Cancel");
}

TEST_F(ToneDialogTest, StartHoldsTheFocusAsTheDefaultButton) {
    ToneDialog& dialog = openShown();
    dialog.Raise();
    // The window system hands over the focus through events, so it is polled for instead of being
    // read right after `Raise()`.
    EXPECT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == &startStop(); }));
    EXPECT_EQ(dialog.GetDefaultItem(), &startStop());
}

TEST_F(ToneDialogTest, WindowCanBeMinimisedButNotResized) {
    ToneDialog& dialog = openShown();
    EXPECT_TRUE(dialog.HasFlag(wxMINIMIZE_BOX));
    EXPECT_TRUE(dialog.HasFlag(wxCLOSE_BOX));
    EXPECT_FALSE(dialog.HasFlag(wxMAXIMIZE_BOX));
    EXPECT_FALSE(dialog.HasFlag(wxRESIZE_BORDER));
    const wxIconBundle icons = dialog.GetIcons();
    for (int px : {16, 32, 48}) {
        // Asks for the exact size, which yields an invalid icon when the bundle lacks it. A plain
        // size request could return another size and hide the gap.
        const wxIcon icon = icons.GetIconOfExactSize(wxSize(px, px));
        EXPECT_TRUE(icon.IsOk()) << px;
    }
}

TEST_F(ToneDialogTest, DisplayLabelUsesTheLargeSerifFont) {
    openShown();
    wxStaticText& rate = control<wxStaticText>(res::IDC_SHOW_RATE);
    const wxFont font = rate.GetFont();
    EXPECT_EQ(font.GetFaceName(), "Times New Roman");
    // The height is the character cell's, as the logical font's positive height is: 33
    // pixels at the template's own base units, scaled as the dialog is. wx picks the
    // largest size whose cell is not taller than that.
    const int expected = templatePixels(*m_dialog, 33);
    // The label is 32 dialog units high: the font keeps its proportion to it.
    EXPECT_NEAR(expected, 33.0 * rate.GetSize().GetHeight() / (32 * res::kTemplateBaseUnitY / 8.0), 1.5);
    // The cell may not be taller than expected and may fall short by at most 3 pixels: with an
    // expected height of 33, cells from 30 to 33 pass.
    const int cellHeight = font.GetPixelSize().GetHeight();
    EXPECT_LE(cellHeight, expected);
    EXPECT_GE(cellHeight, expected - 3);
    EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_NORMAL);
    EXPECT_FALSE(font.GetUnderlined());
    EXPECT_TRUE(rate.HasFlag(wxALIGN_RIGHT));
}

TEST_F(ToneDialogTest, StartTickStop) {
    ToneDialog& dialog = openShown();
    click(startStop());
    expectRunning();
    // The start itself writes the waveform's name, not a display tick, so no wait is needed before
    // this check. The other labels are read only after `waitForDisplay()`.
    EXPECT_EQ(label(res::IDC_SHOW_WAVEFORM), u8("Синусоидальная"));
    EXPECT_FLOAT_EQ(dialog.m_settings.freqTo, 22000.0f);
    EXPECT_EQ(dialog.m_settings.cyclic, 1);

    ASSERT_TRUE(waitForDisplay());
    EXPECT_EQ(label(res::IDC_SHOW_LEVEL), u8("100.00 %"));
    EXPECT_EQ(label(res::IDC_SHOW_PAN), u8("0.00"));
    // The channel frequency is the engine's mix rate as it reports it.
    const double channelRate = dialog.shownStatus().channelFrequency.load();
    EXPECT_GT(channelRate, 0.0);
    // The expected text is built from the integer part plus ".0", for example 44100 gives "44100.0
    // Гц". This holds for a mix rate that is a whole number of hertz.
    EXPECT_EQ(label(res::IDC_SHOW_CHANNEL_FREQ).utf8_string(),
              std::to_string(static_cast<int>(channelRate)) + ".0 Гц");
    // The rate keeps moving up the sweep while it runs.
    const float firstRate = dialog.shownStatus().rate.load();
    // Polls for a higher value, because two readings taken close together could be equal even
    // though the sweep is running.
    EXPECT_TRUE(pumpUntil([&] { return dialog.shownStatus().rate.load() > firstRate; }));
    EXPECT_TRUE(label(res::IDC_SHOW_RATE).EndsWith(u8(" Гц")));

    click(startStop());
    expectIdle();
    // After a stop the labels keep their last texts.
    const wxString lastRate = label(res::IDC_SHOW_RATE);
    // Gives a tick that was still queued at the stop the time to arrive; if it were handled, it
    // could overwrite the text saved above.
    pumpFor(300ms);
    EXPECT_EQ(label(res::IDC_SHOW_RATE), lastRate);
    EXPECT_EQ(label(res::IDC_SHOW_WAVEFORM), u8("Синусоидальная"));
    EXPECT_TRUE(m_sink.messages.empty());
}

// While the engine's output has lost its stream, the display says so in place of the
// rate, and the caption too; once sound flows again both show the sweep as before.
TEST_F(ToneDialogTest, LostSoundShowsItsNoticeUntilTheSoundIsBack) {
    ToneDialog& dialog = openShown();
    click(startStop());
    ASSERT_TRUE(waitForDisplay());
    EXPECT_FALSE(dialog.soundLostShown());

    // Changes what the engine reports, not the dialog. The display finds out at a later tick,
    // hence the wait that follows, and the same goes for the recovery below.
    FMOD::testing::reportOutputLost(true);
    ASSERT_TRUE(pumpUntil([&] { return label(res::IDC_SHOW_RATE) == u8("нет звука"); }));
    EXPECT_EQ(dialog.GetTitle(), u8("Quorvel — нет звука"));
    EXPECT_TRUE(dialog.soundLostShown());
    expectRunning();  // the sweep itself goes on
    pumpFor(250ms);
    EXPECT_EQ(label(res::IDC_SHOW_RATE), u8("нет звука")) << "the next ticks keep the notice";

    FMOD::testing::reportOutputLost(false);
    ASSERT_TRUE(pumpUntil([&] { return label(res::IDC_SHOW_RATE).EndsWith(u8(" Гц")); }));
    EXPECT_EQ(dialog.GetTitle(), "Quorvel");
    EXPECT_FALSE(dialog.soundLostShown());

    // Stopped while the sound is lost: idle, nothing is meant to be heard, and the
    // notice goes with the sweep.
    FMOD::testing::reportOutputLost(true);
    ASSERT_TRUE(pumpUntil([&] { return dialog.soundLostShown(); }));
    click(startStop());
    expectIdle();
    EXPECT_EQ(dialog.GetTitle(), "Quorvel");
    // The timer is already off here, so no later tick can replace the notice: the stop has to put
    // the rate's text and the caption back itself.
    EXPECT_TRUE(label(res::IDC_SHOW_RATE).EndsWith(u8(" Гц")));
    FMOD::testing::reset();
}

TEST_F(ToneDialogTest, SweepPlaysIntoTheWavWriter) {
    // Removed with its file at the end, after the reader below has closed it (Windows
    // refuses to remove a file that is open).
    const testsupport::TempFolder folder("quorvel-ui-wav");
    ASSERT_FALSE(folder.path().empty());
    const std::filesystem::path& dir = folder.path();
    AudioOutputChoice output;
    output.output = FMOD_OUTPUTTYPE_WAVWRITER;
    output.wavPath = (dir / "sweep.wav").string();
    ToneDialog& dialog = open(output);
    ASSERT_TRUE(dialog.engineOpened());
    dialog.Show();
    click(startStop());
    ASSERT_TRUE(waitForDisplay());
    pumpFor(300ms);
    click(startStop());
    // The file has to be closed before it is read, so the dialog is destroyed here and not in
    // TearDown, whose own reset then finds an empty pointer.
    m_dialog.reset();  // the window's destruction closes the engine and the file

    std::vector<char> bytes;
    {
        std::ifstream in(output.wavPath, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // 44 bytes is the size of a plain WAV header, so this asks for more than 1000 bytes of samples
    // behind it. It is an ASSERT because the search below starts at offset 44 and needs the vector
    // to reach that far.
    ASSERT_GT(bytes.size(), 44u + 1000u);
    // Skips the header, whose bytes are not all zero even in a silent recording. One non-zero byte
    // among the samples is enough to show that something other than digital silence was written.
    const bool sound = std::any_of(bytes.begin() + 44, bytes.end(), [](char b) { return b != 0; });
    EXPECT_TRUE(sound);
    EXPECT_TRUE(m_sink.messages.empty());
}

TEST_F(ToneDialogTest, TickOfAnotherTimerChangesNothing) {
    ToneDialog& dialog = openShown();
    click(startStop());
    // The display timer has id 1, so id 2 marks this event as foreign. The timer is never started;
    // it only lends its id to the event, which is handed to the dialog directly.
    wxTimer other(&dialog, 2);
    wxTimerEvent tick(other);
    dialog.ProcessWindowEvent(tick);  // before the display timer's first tick
    EXPECT_TRUE(label(res::IDC_SHOW_RATE).empty());
    expectRunning();
    EXPECT_TRUE(waitForDisplay());  // the display timer's own tick does refresh
    click(startStop());
}

// Answers message boxes at once and records their texts.
class BoxAnswerer final : public wxModalDialogHook {
public:
    // Registering puts the hook into wxWidgets' global chain, so it sees modal dialogs for as long
    // as the object lives. It has to exist before the click that raises the box.
    BoxAnswerer() { Register(); }
    ~BoxAnswerer() override { Unregister(); }
    std::vector<std::string> messages;

protected:
    // Any result other than wxID_NONE makes ShowModal return that value without showing the
    // dialog. Message boxes are recorded, while other dialogs are answered without leaving a
    // trace.
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
            messages.push_back(box->GetMessage().utf8_string());
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

TEST_F(ToneDialogTest, WorkerThatCannotStartLeavesTheDialogIdle) {
    ToneDialog& dialog = openShown();
    SweepWorkerTestHooks hooks;
    // Throws what the std::thread constructor throws when the system has no thread to give, so the
    // start takes its real error path without the machine having to run out of threads.
    hooks.beforeThreadStart = [] {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "no thread");
    };
    dialog.setWorkerHooksForTesting(hooks);
    // Picks a waveform other than the initial one, so the label and the setting checked below can
    // only come from this failed start.
    control<wxChoice>(res::IDC_WAVEFORM).SetSelection(1);
    BoxAnswerer boxes;
    click(startStop());
    expectIdle();
    ASSERT_EQ(boxes.messages.size(), 1u);
    // Searches for the text instead of comparing the whole message, since the `what()` of a
    // system_error also carries the error code's own description, whose wording depends on the
    // platform.
    EXPECT_NE(boxes.messages[0].find("no thread"), std::string::npos);
    // What came before the worker's creation has happened.
    EXPECT_EQ(label(res::IDC_SHOW_WAVEFORM), u8("Прямоугольная"));
    EXPECT_EQ(dialog.m_settings.waveform, 1);
    pumpFor(250ms);
    EXPECT_TRUE(label(res::IDC_SHOW_RATE).empty());  // no timer ticks

    // The next start, with a thread to be had, runs as usual.
    dialog.setWorkerHooksForTesting({});
    click(startStop());
    expectRunning();
    click(startStop());
}

TEST_F(ToneDialogTest, OneShotSweepReturnsToIdleByItself) {
    openShown();
    control<wxCheckBox>(res::IDC_CYCLIC).SetValue(false);
    control<wxChoice>(res::IDC_WAVEFORM).SetSelection(3);
    // 0.3 s leaves time for the check that the sweep is running and still ends well within the 3 s
    // allowed below.
    control<wxTextCtrl>(res::IDC_DURATION).ChangeValue("0.3");
    click(startStop());
    expectRunning();
    ASSERT_TRUE(pumpUntil([&] { return !m_dialog->running(); }, 3s));
    expectIdle();
    EXPECT_EQ(label(res::IDC_SHOW_WAVEFORM), u8("Треугольная"));
    // The test never waited for the display, so this also shows that even a sweep this short has
    // filled the labels by the time it is idle.
    EXPECT_FALSE(label(res::IDC_SHOW_RATE).empty());
    EXPECT_FALSE(label(res::IDC_SHOW_LEVEL).empty());
}

struct EndlessCase {
    const char* name;
    bool cyclic;
    int mode;
};

TEST_F(ToneDialogTest, CyclicAndConstantSweepsNeverStopByThemselves) {
    // Modes are item indexes: 0 smooth, 1 stepped, 2 constant. The constant case has the cyclic
    // box cleared, which shows that a constant tone ignores the duration even as a one-shot.
    const EndlessCase cases[] = {{"cyclic smooth", true, 0}, {"cyclic stepped", true, 1},
                                 {"one-shot constant", false, 2}};
    openShown();
    control<wxTextCtrl>(res::IDC_DURATION).ChangeValue("0.1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        control<wxCheckBox>(res::IDC_CYCLIC).SetValue(c.cyclic);
        control<wxChoice>(res::IDC_CHANGE_MODE).SetSelection(c.mode);
        click(startStop());
        // Six times the duration of 0.1 s, so a sweep that wrongly ended after one pass would be
        // idle by now.
        pumpFor(600ms);
        expectRunning();
        click(startStop());
        expectIdle();
    }
}

TEST_F(ToneDialogTest, ControlsChangedDuringASweepDoNotAffectIt) {
    ToneDialog& dialog = openShown();
    // A constant tone gives the rate label one exact text, so any influence of the edits below
    // would show.
    control<wxChoice>(res::IDC_CHANGE_MODE).SetSelection(2);  // constant tone
    control<wxTextCtrl>(res::IDC_FREQ_FROM).ChangeValue("1000");
    click(startStop());
    ASSERT_TRUE(waitForDisplay());
    EXPECT_EQ(label(res::IDC_SHOW_RATE), u8("1000.0 Гц"));

    control<wxTextCtrl>(res::IDC_FREQ_FROM).ChangeValue("5000");
    control<wxComboBox>(res::IDC_LEVEL).SetValue("50.0");
    control<wxChoice>(res::IDC_CHANGE_MODE).SetSelection(0);
    control<wxCheckBox>(res::IDC_CYCLIC).SetValue(false);
    pumpFor(400ms);
    expectRunning();
    EXPECT_EQ(label(res::IDC_SHOW_RATE), u8("1000.0 Гц"));
    EXPECT_EQ(label(res::IDC_SHOW_LEVEL), u8("100.00 %"));
    EXPECT_FLOAT_EQ(dialog.m_settings.freqFrom, 1000.0f);

    // The next start takes the new values.
    click(startStop());
    // The mode was set to smooth while the first sweep ran, so it has to go back to constant for
    // the display to settle on exactly 5000 Hz.
    control<wxChoice>(res::IDC_CHANGE_MODE).SetSelection(2);
    click(startStop());
    // `waitForDisplay()` would return at once here, because the label still holds "1000.0 Гц" from
    // the first sweep. The new text itself is awaited.
    EXPECT_TRUE(pumpUntil([&] { return label(res::IDC_SHOW_RATE) == u8("5000.0 Гц"); }));
    EXPECT_EQ(label(res::IDC_SHOW_LEVEL), u8("50.00 %"));
    click(startStop());
}

// The ways of ending the dialog; each must reach the Cancel handler.
enum class Ending { CancelButton, EscapeKey, CloseBox };

// GoogleTest finds this overload through the namespace of `Ending` and uses it to describe the
// parameter in its output; without it a bare value would be printed.
void PrintTo(Ending ending, std::ostream* out) {
    switch (ending) {
        case Ending::CancelButton: *out << "Cancel button"; break;
        case Ending::EscapeKey: *out << "Esc"; break;
        case Ending::CloseBox: *out << "close box"; break;
    }
}

// Kept apart from `PrintTo` because a test's name may hold only letters, digits and underscores,
// while the printed description may contain spaces.
std::string endingName(const ::testing::TestParamInfo<Ending>& info) {
    switch (info.param) {
        case Ending::CancelButton: return "CancelButton";
        case Ending::EscapeKey: return "EscapeKey";
        case Ending::CloseBox: return "CloseBox";
    }
    return "Unknown";
}

class CancelTest : public ToneDialogTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(CancelTest, StopsTheWorkerBeforeTheEngineCloses) {
    ToneDialog& dialog = openShown();
    // Starts at -1 so that a hook that never ran can be told from one that saw no close: 0 is the
    // wanted value, and 1 would mean the engine was closed under the worker. It is atomic because
    // the worker's thread writes it, and it is captured by reference, so it must outlive the
    // worker.
    std::atomic<int> closesSeenByWorker{-1};
    SweepWorkerTestHooks hooks;
    hooks.beforeExit = [&] { closesSeenByWorker = FMOD::testing::callCount(Call::SystemClose); };
    dialog.setWorkerHooksForTesting(hooks);

    click(startStop());
    ASSERT_TRUE(waitForDisplay());
    switch (GetParam()) {
        case Ending::CancelButton:
            click(control<wxButton>(res::ID_CANCEL));
            break;
        case Ending::EscapeKey:
            // Puts the focus into a text field, so the key has to reach the dialog through a child
            // control.
            ASSERT_TRUE(focusForKeys(control<wxTextCtrl>(res::IDC_DURATION)));
            pressKey(WXK_ESCAPE);
            break;
        case Ending::CloseBox:
            dialog.Close();
            break;
    }
    // The dialog is shown without a modal loop, so there is no return from ShowModal to wait for;
    // the dialog's own record of having ended is polled instead.
    ASSERT_TRUE(pumpUntil([&] { return dialog.dialogEnded(); }, 2s));
    EXPECT_FALSE(dialog.running());
    EXPECT_EQ(closesSeenByWorker.load(), 0);  // the worker ended with the engine open
    EXPECT_EQ(FMOD::testing::callCount(Call::SystemClose), 0);
    EXPECT_EQ(dialog.GetReturnCode(), res::ID_CANCEL);
    // Cancel leaves the display timer to the window's destruction.
    EXPECT_EQ(dialog.displayTimerId(), 1u);

    dialog.Destroy();
    // Checked straight after `Destroy()`, before any events are pumped: the timer and the engine
    // must be finished with by then, not when the object is deleted later.
    EXPECT_EQ(dialog.displayTimerId(), 0u);
    EXPECT_EQ(FMOD::testing::callCount(Call::SystemClose), 1);
    EXPECT_EQ(FMOD::testing::callCount(Call::DSPRelease), 1);
    // wxWidgets deletes a destroyed top-level window itself during idle time. The unique_ptr has
    // to give up ownership before that, or the dialog would be deleted twice.
    m_dialog.release();  // wx deletes it now
    // Lets that idle deletion happen, so the counts below include the destructor: closing the
    // engine a second time there would turn the 1 into a 2.
    pumpFor(50ms);
    EXPECT_EQ(FMOD::testing::callCount(Call::SystemClose), 1);
    EXPECT_EQ(FMOD::testing::callCount(Call::SystemRelease), 1);
    EXPECT_TRUE(m_sink.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(AllEndings, CancelTest,
                         ::testing::Values(Ending::CancelButton, Ending::EscapeKey, Ending::CloseBox),
                         endingName);

TEST_F(ToneDialogTest, DestroyingAnIdleDialogClosesTheEngineOnce) {
    open();
    ASSERT_TRUE(m_dialog->engineOpened());
    // Deletes the dialog directly, without `Destroy()` or Cancel before it, so the destructor
    // alone has to close the engine.
    m_dialog.reset();
    EXPECT_EQ(FMOD::testing::callCount(Call::SystemClose), 1);
    EXPECT_EQ(FMOD::testing::callCount(Call::SystemRelease), 1);
}

TEST_F(ToneDialogTest, EnterStartsAndStopsFromFieldsListsAndTheButton) {
    // Enter on a closed drop-down list presses "Старт" as well instead of opening it:
    // an opened list would take the second Enter to pick an item.
    const std::pair<int, const char*> targets[] = {
        {res::IDC_FREQ_FROM, "edit"}, {res::IDC_LEVEL, "editable list"},
        {res::IDC_STEP_TIME, "step edit"}, {res::IDC_WAVEFORM, "waveform list"},
        {res::IDC_CHANGE_MODE, "mode list"}, {res::ID_OK, "Start button"}};
    openShown();
    for (const auto& [id, name] : targets) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(focusForKeys(control<wxWindow>(id)));
        pressKey(WXK_RETURN);
        EXPECT_TRUE(pumpUntil([&] { return m_dialog->running(); }, 2s));
        // The focus is not set again, so the second Enter also proves that starting a sweep leaves
        // the keyboard where it still reaches the button.
        pressKey(WXK_RETURN);
        EXPECT_TRUE(pumpUntil([&] { return !m_dialog->running(); }, 2s));
        expectIdle();
    }
}

TEST_F(ToneDialogTest, EnterOnAListKeepsItsSelection) {
    openShown();
    wxChoice& mode = control<wxChoice>(res::IDC_CHANGE_MODE);
    mode.SetSelection(2);
    ASSERT_TRUE(focusForKeys(mode));
    pressKey(WXK_RETURN);
    ASSERT_TRUE(pumpUntil([&] { return m_dialog->running(); }, 2s));
    // Item 2 of the list must equal the numeric value of `SweepMode::Constant`, because the
    // setting is stored as a number.
    EXPECT_EQ(m_dialog->m_settings.mode, static_cast<std::int32_t>(SweepMode::Constant));
    EXPECT_EQ(mode.GetSelection(), 2);
    pressKey(WXK_RETURN);
    EXPECT_TRUE(pumpUntil([&] { return !m_dialog->running(); }, 2s));
    EXPECT_EQ(mode.GetSelection(), 2);
}

TEST_F(ToneDialogTest, F1OpensTheAboutBoxFromAnyControl) {
    openShown();
    for (int id : {res::ID_OK, res::IDC_FREQ_FROM, res::IDC_WAVEFORM}) {
        SCOPED_TRACE(id);
        // Created anew in each round and before the key press, so the comparison below sees the
        // titles of this round only and fails on a second box as well.
        ModalRecorder recorder;
        ASSERT_TRUE(focusForKeys(control<wxWindow>(id)));
        pressKey(WXK_F1);
        ASSERT_TRUE(pumpUntil([&] { return !recorder.titles.empty(); }, 2s));
        EXPECT_EQ(recorder.titles, std::vector<std::string>{"About Quorvel"});
        expectIdle();
    }
}

TEST_F(ToneDialogTest, EditableListsKeepTypedTextOutOfTheirItems) {
    openShown();
    wxComboBox& level = control<wxComboBox>(res::IDC_LEVEL);
    ASSERT_TRUE(focusForKeys(level));
    // Clears the initial "100.0" so that the two keys give exactly "75". The field holds a
    // percentage and the setting a fraction, so 75 is read as 0.75.
    level.SetValue("");
    for (int key : {'7', '5'}) pressKey(key);
    EXPECT_EQ(level.GetValue(), "75");
    click(startStop());
    EXPECT_FLOAT_EQ(m_dialog->m_settings.level, 0.75f);
    // Still the five preset items: neither the typing nor the start has added "75" to them.
    EXPECT_EQ(level.GetCount(), 5u);
    click(startStop());
}

class RussianLocaleTest : public ToneDialogTest {
protected:
    void SetUp() override {
        ToneDialogTest::SetUp();
        // Copied into a string, because a later setlocale call may overwrite the text behind the
        // returned pointer. It is saved before the skip below, since TearDown runs for a skipped
        // test too and restores from it.
        m_saved = std::setlocale(LC_ALL, nullptr);
        if (!testsupport::useRussianLocale()) GTEST_SKIP() << "no Russian locale is installed";
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 2.5);
        // Proves that the locale really writes a decimal comma. With a point here, the test would
        // pass even if the labels followed the locale.
        ASSERT_STREQ(probe, "2,5");
    }
    void TearDown() override {
        // The dialog is destroyed while the Russian locale is still set, so its closing runs under
        // the same locale as the test; the old one returns afterwards.
        ToneDialogTest::TearDown();
        std::setlocale(LC_ALL, m_saved.c_str());
    }
    std::string m_saved;
};

TEST_F(RussianLocaleTest, DisplayKeepsTheDecimalPoint) {
    ToneDialog& dialog = openShown();
    control<wxChoice>(res::IDC_CHANGE_MODE).SetSelection(2);
    // Typed with a point on purpose: a parser that follows this locale would stop at it and read
    // 1234, which both the label and the setting below would reveal.
    control<wxTextCtrl>(res::IDC_FREQ_FROM).ChangeValue("1234.5");
    click(startStop());
    ASSERT_TRUE(waitForDisplay());
    EXPECT_EQ(label(res::IDC_SHOW_LEVEL), u8("100.00 %"));
    EXPECT_EQ(label(res::IDC_SHOW_PAN), u8("0.00"));
    EXPECT_EQ(label(res::IDC_SHOW_RATE), u8("1234.5 Гц"));
    EXPECT_FALSE(label(res::IDC_SHOW_CHANNEL_FREQ).Contains(","));
    EXPECT_TRUE(label(res::IDC_SHOW_CHANNEL_FREQ).EndsWith(u8(".0 Гц")));
    // Reading the texts does not depend on the locale either.
    EXPECT_FLOAT_EQ(dialog.m_settings.freqFrom, 1234.5f);
    click(startStop());
}

struct StartFailure {
    const char* name;
    // With Count no call fails and `code` is ignored, which leaves the reported version as the
    // cause of the failure.
    Call call;            // the engine call made to fail, or Count for none
    FMOD_RESULT code;
    unsigned int version;  // reported engine version, 0 for the real one
    bool expectVersionBox;
};

void PrintTo(const StartFailure& failure, std::ostream* out) { *out << failure.name; }

class StartFailureTest : public ToneDialogTest, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(StartFailureTest, ShowsOneBoxAndEndsWithMinusOne) {
    const StartFailure& failure = GetParam();
    // Both faults have to be in place before `open()`, because the dialog's constructor is what
    // opens the engine.
    if (failure.call != Call::Count) FMOD::testing::failCall(failure.call, failure.code, 1);
    if (failure.version != 0) FMOD::testing::reportVersion(failure.version);

    ToneDialog& dialog = open();
    EXPECT_FALSE(dialog.engineOpened());
    ASSERT_EQ(m_sink.messages.size(), 1u);
    EXPECT_EQ(m_sink.messages[0].version, failure.expectVersionBox);
    if (!failure.expectVersionBox) {
        // `rfind` with position 0 tests for a prefix: the text must begin with the code, such as
        // "FMOD error! (51) ", while the wording after it is left open.
        EXPECT_EQ(m_sink.messages[0].text.rfind("FMOD error! (" + std::to_string(failure.code) + ") ", 0), 0u)
            << m_sink.messages[0].text;
    }

    // Should the modal run start after all, end it so that the test reports instead of hanging.
    dialog.CallAfter([&dialog] { if (dialog.IsModal()) dialog.EndModal(99); });
    EXPECT_EQ(dialog.ShowModal(), -1);
    EXPECT_FALSE(dialog.IsShown());
    m_dialog.reset();
    EXPECT_EQ(m_sink.messages.size(), 1u);  // the close over the failed open shows none
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StartFailureTest,
    ::testing::Values(StartFailure{"create", Call::SystemCreate, FMOD_ERR_MEMORY, 0, false},
                      StartFailure{"init", Call::SystemInit, FMOD_ERR_OUTPUT_INIT, 0, false},
                      StartFailure{"oscillator", Call::SystemCreateDSPByType, FMOD_ERR_MEMORY, 0, false},
                      StartFailure{"old engine", Call::Count, 0, 0x40301, true}),
    [](const auto& info) {
        // Spaces are not allowed in a test's name, so "old engine" becomes "old_engine"; the table
        // keeps the readable form for `PrintTo`.
        std::string name = info.param.name;
        for (char& c : name) if (c == ' ') c = '_';
        return name;
    });

TEST_F(ToneDialogTest, UnwritableWavFileFailsTheStart) {
    AudioOutputChoice output;
    output.output = FMOD_OUTPUTTYPE_WAVWRITER;
    // The folder does not exist, so the file cannot be created. No failure is injected here: the
    // error comes from the output itself, and it must still give one message and the result -1.
    output.wavPath = "/nonexistent-quorvel-dir/out.wav";
    ToneDialog& dialog = open(output);
    EXPECT_FALSE(dialog.engineOpened());
    EXPECT_EQ(m_sink.messages.size(), 1u);
    EXPECT_EQ(dialog.ShowModal(), -1);
}

}  // namespace
}  // namespace quorvel::ui
