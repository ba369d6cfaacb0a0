// ToneDialog: the program's main window. A dialog built from IDD_TONE_DIALOG that
// holds the audio engine's objects, starts and stops sweeps, shows the running
// worker's status every 100 ms and shuts the engine down when its window goes.
//
// Threads: everything here runs on the UI thread. While a worker exists the dialog
// never touches the engine objects; every stop blocks the UI thread until the worker's
// thread has ended.
//
// States: idle (no worker, display timer id 0, button "Старт") and running (the worker,
// timer id 1, button "Стоп"). Cancel, Esc and the close box all run the Cancel
// handler, which deletes a running worker before it ends the dialog; the window's
// destruction then kills the timer and closes the engine, exactly once.
#pragma once

#include <memory>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/iconbndl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "audio/AudioLifetime.h"
#include "audio/MessageSink.h"
#include "sweep/SettingsFill.h"
#include "sweep/SweepOwner.h"
#include "sweep/SweepStatus.h"
#include "sweep/SweepWorker.h"
#include "ui/MessageBoxes.h"

namespace quorvel::ui {

// Id and period of the display timer.
inline constexpr int kDisplayTimerId = 1;
inline constexpr int kDisplayTimerPeriodMs = 100;

class ToneDialog : public wxDialog, public SweepOwner {
public:
    // Builds the window and runs the whole initialisation, the engine's opening last.
    // `sink` shows the engine's messages (null: real message boxes); `output` is where
    // the engine sends its sound (the default: the system's sound device). When the
    // engine does not open, its box has been shown and ShowModal returns -1 at once.
    explicit ToneDialog(wxWindow* parent = nullptr, MessageSink* sink = nullptr,
                        const AudioOutputChoice& output = {});
    // Runs the destroy handler if the window's destruction has not run it yet.
    ~ToneDialog() override;

    ToneDialog(const ToneDialog&) = delete;
    ToneDialog& operator=(const ToneDialog&) = delete;

    // The modal run; -1 without showing the window when the engine failed to open.
    int ShowModal() override;
    // Runs the destroy handler now, then lets wx delete the window.
    bool Destroy() override;

    // What tests and the application may observe.
    bool engineOpened() const { return m_engineOpened; }
    bool running() const { return m_worker != nullptr; }
    unsigned displayTimerId() const { return m_timer; }
    const SweepStatus& shownStatus() const { return m_shown; }
    bool soundLostShown() const { return m_soundLostShown; }
    bool dialogEnded() const { return m_ended; }

    // Test seam: the hooks every later worker is created with.
    void setWorkerHooksForTesting(SweepWorkerTestHooks hooks);

private:
    void bindControls();
    void fillControls();
    ControlStates readControlStates() const;
    // The engine's mix rate, Hz, for the start check; 0 when the engine does not say.
    double mixRate() const;
    void startDisplayTimer();
    void killDisplayTimer();
    void refreshDisplay();
    // Shows or clears the notice that no sound gets through (rate display and caption).
    void showSoundLost(bool lost);
    void endDialog(int result);
    void setWindowIcons();

    // Handlers, in the order of the message map.
    void OnContextMenu(wxContextMenuEvent& event);
    void OnAboutCommand(wxCommandEvent& event);
    void OnStartStop(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnTimer(wxTimerEvent& event);
    // The window's destruction: timer killed, engine closed. Runs once.
    void OnDestroyWindow();

    void startStop();
    void cancel();

#ifdef __WXMSW__
    WXLRESULT MSWWindowProc(WXUINT message, WXWPARAM wParam, WXLPARAM lParam) override;
#endif

    unsigned m_timer = 0;            // display timer id while it runs, 0 when none
    wxFont m_displayFont;            // large font of IDC_SHOW_RATE
    std::unique_ptr<SweepWorker> m_worker;  // the running sweep, null when idle
    SweepStatus m_shown;             // status copied at the last tick
    wxIconBundle m_hIcon;            // IDR_MAINFRAME at 16, 32 and 48 px

    // Controls, bound at initialisation in this order; IDC_STEP_BY_TIME, IDC_STEP_BY_FREQ
    // and Cancel have no pointer.
    wxChoice* m_waveform = nullptr;
    wxComboBox* m_level = nullptr;
    wxComboBox* m_sampleRate = nullptr;
    wxComboBox* m_pan = nullptr;
    wxStaticText* m_showWaveform = nullptr;
    wxStaticText* m_showLevel = nullptr;
    wxStaticText* m_showChannelFreq = nullptr;
    wxStaticText* m_showPan = nullptr;
    wxChoice* m_changeMode = nullptr;
    wxCheckBox* m_cyclic = nullptr;
    wxTextCtrl* m_freqFrom = nullptr;
    wxTextCtrl* m_freqTo = nullptr;
    wxTextCtrl* m_duration = nullptr;
    wxCheckBox* m_dips = nullptr;
    wxComboBox* m_dipLevel = nullptr;
    wxComboBox* m_dipSpacing = nullptr;
    wxComboBox* m_dipWidth = nullptr;
    wxTextCtrl* m_stepTime = nullptr;
    wxTextCtrl* m_stepFreq = nullptr;
    wxStaticText* m_showRate = nullptr;
    wxButton* m_startStop = nullptr;

    wxTimer m_displayTimer;          // the timer behind m_timer
    MessageBoxes m_boxes;            // the real boxes, when no sink was given
    MessageSink& m_sink;
    SweepWorkerTestHooks m_workerHooks;
    bool m_engineOpened = false;
    bool m_ended = false;
    bool m_destroyHandled = false;
    wxString m_caption;              // the template's caption, shown while sound flows
    bool m_soundLostShown = false;   // the notice is on

    wxDECLARE_EVENT_TABLE();
};

}  // namespace quorvel::ui
