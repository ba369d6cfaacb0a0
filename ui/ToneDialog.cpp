#include "ui/ToneDialog.h"

#include <exception>
#include <optional>
#include <vector>

#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>

#include "engine/OutputState.h"
#include "res/ResourceIds.h"
#include "res/StringTable.h"
#include "res/ToneTemplate.h"
#include "sweep/SweepDriver.h"
#include "ui/AboutEntry.h"
#include "ui/AppIcon.h"
#include "ui/LabelFormat.h"
#include "ui/TemplateBuilder.h"

#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#include <wx/msw/private.h>  // GetHwnd()
#endif

namespace quorvel::ui {
namespace {

// Texts of the Start/Stop button.
const wxString& startText() {
    static const wxString text = wxString::FromUTF8("Старт");
    return text;
}
const wxString& stopText() {
    static const wxString text = wxString::FromUTF8("Стоп");
    return text;
}

// The large display of IDC_SHOW_RATE: "Times New Roman", normal weight, 33 px high at
// the template's own base units and scaled with the dialog, so it keeps its proportion
// to the label it fills. Fontconfig stands in the nearest serif face where that one is
// not installed.
constexpr int kDisplayFontTemplatePixels = 33;

wxFont makeDisplayFont(int pixelHeight) {
    return wxFont(wxFontInfo(wxSize(0, pixelHeight)).FaceName("Times New Roman"));
}

std::string utf8(const wxString& text) { return text.utf8_string(); }

// The window may be minimised and moved, never resized or maximised.
constexpr long kToneDialogStyle = wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX;

}  // namespace

// The message map's entries, in its order. Esc reaches the Cancel button through the
// dialog's escape id (TemplateBuilder sets it to IDCANCEL); the close box and Alt+F4
// arrive as the close event.
wxBEGIN_EVENT_TABLE(ToneDialog, wxDialog)
    EVT_CONTEXT_MENU(ToneDialog::OnContextMenu)
    EVT_MENU(res::IDM_ABOUTBOX, ToneDialog::OnAboutCommand)
    EVT_BUTTON(res::ID_OK, ToneDialog::OnStartStop)
    EVT_BUTTON(res::ID_CANCEL, ToneDialog::OnCancel)
    EVT_CLOSE(ToneDialog::OnClose)
    EVT_TIMER(wxID_ANY, ToneDialog::OnTimer)
wxEND_EVENT_TABLE()

ToneDialog::ToneDialog(wxWindow* parent, MessageSink* sink, const AudioOutputChoice& output)
    : m_displayTimer(this, kDisplayTimerId), m_boxes(this), m_sink(sink ? *sink : m_boxes) {
    Create(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, kToneDialogStyle);

    // The initialisation, in its order. m_timer is 0, and the engine members and
    // m_worker are null, from construction.
    const std::vector<wxWindow*> controls = buildDialogControls(*this, res::toneDialogTemplate());
    m_caption = GetTitle();
    bindControls();
#ifdef __WXMSW__
    // The About entry of the system menu; elsewhere it lives in the context menu.
    if (HMENU systemMenu = ::GetSystemMenu(GetHwnd(), FALSE)) {
        const wxString text = wxString::FromUTF8(res::loadString(res::IDS_ABOUTBOX));
        if (!text.empty()) {
            ::AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(systemMenu, MF_STRING, res::IDM_ABOUTBOX, text.wc_str());
        }
    }
#endif
    setWindowIcons();
    fillControls();
    // The lists' items widen them: the dialog's scale is found again with them in.
    layoutDialogControls(*this, res::toneDialogTemplate(), controls);
    // F1 opens the About box too: outside Windows no system menu offers its entry.
    wxAcceleratorEntry aboutKey(wxACCEL_NORMAL, WXK_F1, res::IDM_ABOUTBOX);
    SetAcceleratorTable(wxAcceleratorTable(1, &aboutKey));
    m_displayFont = makeDisplayFont(templatePixels(*this, kDisplayFontTemplatePixels));
    m_showRate->SetFont(m_displayFont);
    m_showRate->Refresh();
    Centre();

    m_engineOpened = openAudioEngine(*this, m_sink, output);

    // The first tab stop, "Старт", takes the focus; Enter presses it.
    m_startStop->SetFocus();
}

ToneDialog::~ToneDialog() { OnDestroyWindow(); }

int ToneDialog::ShowModal() {
    // The engine did not open: its box has been shown and the dialog ends at once.
    if (!m_engineOpened) {
        m_ended = true;
        SetReturnCode(-1);
        return -1;
    }
    return wxDialog::ShowModal();
}

bool ToneDialog::Destroy() {
    OnDestroyWindow();
    return wxDialog::Destroy();
}

void ToneDialog::setWorkerHooksForTesting(SweepWorkerTestHooks hooks) {
    m_workerHooks = std::move(hooks);
}

void ToneDialog::bindControls() {
    const auto bind = [this](auto*& member, int id) {
        using Control = std::remove_pointer_t<std::remove_reference_t<decltype(member)>>;
        member = findControlAs<Control>(*this, id);
        wxASSERT_MSG(member, "dialog template lacks a bound control");
    };
    bind(m_waveform, res::IDC_WAVEFORM);
    bind(m_level, res::IDC_LEVEL);
    bind(m_sampleRate, res::IDC_SAMPLE_RATE);
    bind(m_pan, res::IDC_PAN);
    bind(m_showWaveform, res::IDC_SHOW_WAVEFORM);
    bind(m_showLevel, res::IDC_SHOW_LEVEL);
    bind(m_showChannelFreq, res::IDC_SHOW_CHANNEL_FREQ);
    bind(m_showPan, res::IDC_SHOW_PAN);
    bind(m_changeMode, res::IDC_CHANGE_MODE);
    bind(m_cyclic, res::IDC_CYCLIC);
    bind(m_freqFrom, res::IDC_FREQ_FROM);
    bind(m_freqTo, res::IDC_FREQ_TO);
    bind(m_duration, res::IDC_DURATION);
    bind(m_dips, res::IDC_DIPS);
    bind(m_dipLevel, res::IDC_DIP_LEVEL);
    bind(m_dipSpacing, res::IDC_DIP_SPACING);
    bind(m_dipWidth, res::IDC_DIP_WIDTH);
    bind(m_stepTime, res::IDC_STEP_TIME);
    bind(m_stepFreq, res::IDC_STEP_FREQ);
    bind(m_showRate, res::IDC_SHOW_RATE);
    bind(m_startStop, res::ID_OK);
}

void ToneDialog::setWindowIcons() {
    m_hIcon = appIconBundle();
    SetIcons(m_hIcon);
}

void ToneDialog::fillControls() {
    using Kind = res::InitialContent::Kind;
    for (const auto& content : res::toneInitialContents()) {
        // A control missing from the template is skipped, as a failed lookup would be.
        wxWindow* control = findControl(*this, content.id);
        if (!control) continue;
        switch (content.kind) {
            case Kind::Items:
                if (auto* list = dynamic_cast<wxItemContainer*>(control)) {
                    for (const char* item : content.items) list->Append(wxString::FromUTF8(item));
                    // Selecting an item also puts its text into an editable list's field.
                    if (content.selected >= 0) list->SetSelection(content.selected);
                }
                break;
            case Kind::Text:
                if (auto* edit = dynamic_cast<wxTextCtrl*>(control))
                    edit->ChangeValue(wxString::FromUTF8(content.text));
                else
                    control->SetLabel(wxString::FromUTF8(content.text));
                break;
            case Kind::Check:
                if (auto* box = dynamic_cast<wxCheckBox*>(control))
                    box->SetValue(content.checked);
                else if (auto* radio = dynamic_cast<wxRadioButton*>(control))
                    radio->SetValue(content.checked);
                break;
        }
    }
}

ControlStates ToneDialog::readControlStates() const {
    ControlStates states;
    states.waveformIndex = m_waveform->GetSelection();
    states.level = utf8(m_level->GetValue());
    states.sampleRate = utf8(m_sampleRate->GetValue());
    states.pan = utf8(m_pan->GetValue());
    states.modeIndex = m_changeMode->GetSelection();
    states.cyclicChecked = m_cyclic->IsChecked();
    states.freqFrom = utf8(m_freqFrom->GetValue());
    states.freqTo = utf8(m_freqTo->GetValue());
    states.duration = utf8(m_duration->GetValue());
    states.dipsChecked = m_dips->IsChecked();
    states.dipLevel = utf8(m_dipLevel->GetValue());
    states.dipSpacing = utf8(m_dipSpacing->GetValue());
    states.dipWidth = utf8(m_dipWidth->GetValue());
    // Looked up afresh at every start; a template without it means steps of time.
    const auto* byTime = findControlAs<wxRadioButton>(*this, res::IDC_STEP_BY_TIME);
    states.stepByTimeExists = byTime != nullptr;
    states.stepByTimeChecked = byTime != nullptr && byTime->GetValue();
    states.stepTime = utf8(m_stepTime->GetValue());
    states.stepFreq = utf8(m_stepFreq->GetValue());
    return states;
}

void ToneDialog::startDisplayTimer() {
    // A timer that cannot start leaves m_timer at 0: the sweep runs undisplayed.
    if (m_displayTimer.Start(kDisplayTimerPeriodMs)) m_timer = kDisplayTimerId;
}

void ToneDialog::killDisplayTimer() {
    if (m_timer == 0) return;
    m_displayTimer.Stop();
    m_timer = 0;
}

void ToneDialog::refreshDisplay() {
    constexpr auto relaxed = std::memory_order_relaxed;
    const double volumePercent = m_shown.volumePercent.load(relaxed);
    const double channelFrequency = m_shown.channelFrequency.load(relaxed);
    const double channelPan = m_shown.channelPan.load(relaxed);
    const double rate = m_shown.rate.load(relaxed);
    m_showLevel->SetLabel(wxString::FromUTF8(formatLevelLabel(volumePercent)));
    m_showChannelFreq->SetLabel(wxString::FromUTF8(formatFrequencyLabel(channelFrequency)));
    m_showPan->SetLabel(wxString::FromUTF8(formatPanLabel(channelPan)));
    m_showRate->SetLabel(wxString::FromUTF8(formatFrequencyLabel(rate)));
    // The engine's answer is an atomic of its output, safe to read while the worker
    // drives the engine. While it holds, the sweep goes on unheard: the display says so
    // in place of the rate, and the caption too, for a window seen only in a task bar.
    showSoundLost(engine::outputLost(m_system));
}

void ToneDialog::showSoundLost(bool lost) {
    if (lost) {
        m_showRate->SetLabel(wxString::FromUTF8(soundLostNotice()));
        if (!m_soundLostShown) SetTitle(wxString::FromUTF8(soundLostCaption(utf8(m_caption))));
    } else if (m_soundLostShown) {
        SetTitle(m_caption);
    }
    m_soundLostShown = lost;
}

void ToneDialog::endDialog(int result) {
    m_ended = true;
    if (IsModal()) {
        EndModal(result);
    } else {
        SetReturnCode(result);
        Hide();
    }
}

void ToneDialog::OnContextMenu(wxContextMenuEvent& event) {
    // Only the dialog's own background offers the menu; controls keep their own.
    if (event.GetEventObject() != this) {
        event.Skip();
        return;
    }
    // Where GTK has no system menu to extend, the About entry lives in this menu.
    wxMenu menu;
    if (appendAboutEntry(menu, wxString::FromUTF8(res::loadString(res::IDS_ABOUTBOX))))
        PopupMenu(&menu);
}

void ToneDialog::OnAboutCommand(wxCommandEvent&) { runAboutBox(this); }

void ToneDialog::OnStartStop(wxCommandEvent&) { startStop(); }

void ToneDialog::startStop() {
    killDisplayTimer();
    if (m_worker) {
        m_worker.reset();  // blocks until the worker's thread has ended
        m_startStop->SetLabel(startText());
        // Idle, nothing is meant to be heard: the notice goes with the sweep.
        if (m_soundLostShown) {
            m_showRate->SetLabel(wxString::FromUTF8(formatFrequencyLabel(m_shown.rate.load(std::memory_order_relaxed))));
            showSoundLost(false);
        }
        return;
    }
    // Settings that cannot play are refused before anything changes: one box names
    // the field and its limit, and the dialog stays idle, its display as it was.
    const SweepSettings settings = fillSweepSettings(readControlStates());
    if (const std::optional<StartRefusal> refusal = checkSweepStart(settings, kDialogBandsPerOctave, mixRate())) {
        wxMessageBox(wxString::FromUTF8(refusalInRussian(*refusal)), wxString::FromUTF8("Ошибка"),
                     wxOK | wxICON_ERROR, this);
        return;
    }
    m_showWaveform->SetLabel(m_waveform->GetStringSelection());
    m_settings = settings;
    try {
        m_worker = std::make_unique<SweepWorker>(this, m_workerHooks);
    } catch (const std::exception& failure) {
        // No worker: the dialog stays idle, with no timer and "Старт".
        wxMessageBox(wxString::FromUTF8(failure.what()), applicationName(),
                     wxOK | wxICON_ERROR, this);
        return;
    }
    m_startStop->SetLabel(stopText());
    startDisplayTimer();
}

double ToneDialog::mixRate() const {
    // Read while no worker exists, so the engine is the UI thread's to ask. An engine
    // that does not say leaves the half-rate test out; the oscillator's range stays.
    int rate = 0;
    if (FMOD_System_GetSoftwareFormat(m_system, &rate) != FMOD_OK) return 0.0;
    return static_cast<double>(rate);
}

void ToneDialog::OnCancel(wxCommandEvent&) { cancel(); }

void ToneDialog::OnClose(wxCloseEvent&) { cancel(); }

void ToneDialog::cancel() {
    m_worker.reset();  // blocks until the worker's thread has ended
    // The display timer runs on; the window's destruction kills it.
    endDialog(res::ID_CANCEL);
}

void ToneDialog::OnTimer(wxTimerEvent& event) {
    if (event.GetId() != kDisplayTimerId) {
        event.Skip();
        return;
    }
    if (!m_worker) return;
    m_shown = m_worker->m_status;
    refreshDisplay();
    if (m_worker->threadEnded()) startStop();  // a one-shot sweep has run its time
}

void ToneDialog::OnDestroyWindow() {
    if (m_destroyHandled) return;
    m_destroyHandled = true;
    // Every way the program ends the dialog has deleted the worker already (Cancel). A
    // window destroyed any other way must still not close the engine under a worker.
    m_worker.reset();
    killDisplayTimer();
    closeAudioEngine(*this, m_sink);
}

#ifdef __WXMSW__
WXLRESULT ToneDialog::MSWWindowProc(WXUINT message, WXWPARAM wParam, WXLPARAM lParam) {
    const HICON icon = m_hIcon.GetIcon(wxSize(::GetSystemMetrics(SM_CXICON),
                                              ::GetSystemMetrics(SM_CYICON))).GetHICON();
    switch (message) {
        case WM_SYSCOMMAND:
            if (isAboutCommand(static_cast<unsigned int>(wParam))) {
                runAboutBox(this);
                return 0;
            }
            break;
        case WM_PAINT:
            if (::IsIconic(GetHwnd())) {
                // The icon, centred in the client area of the minimised window.
                PAINTSTRUCT paint;
                HDC dc = ::BeginPaint(GetHwnd(), &paint);
                ::SendMessageW(GetHwnd(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
                const int iconWidth = ::GetSystemMetrics(SM_CXICON);
                const int iconHeight = ::GetSystemMetrics(SM_CYICON);
                RECT client;
                ::GetClientRect(GetHwnd(), &client);
                const int x = (client.right - client.left - iconWidth + 1) / 2;
                const int y = (client.bottom - client.top - iconHeight + 1) / 2;
                ::DrawIcon(dc, x, y, icon);
                ::EndPaint(GetHwnd(), &paint);
                return 0;
            }
            break;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<WXLRESULT>(icon);
        default:
            break;
    }
    return wxDialog::MSWWindowProc(message, wParam, lParam);
}
#endif

}  // namespace quorvel::ui
