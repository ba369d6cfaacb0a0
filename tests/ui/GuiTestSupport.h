// Helpers of the GUI tests: pumping the event loop until a condition holds, and
// pressing keys through the X server.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#ifdef __WXMSW__
#include <windows.h>
#endif

namespace quorvel::ui::testing {

// Runs pending events until `condition` holds or `timeout` has passed; the result is
// the condition's last value. Timers fire while it pumps.
inline bool pumpUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();  // also deletes windows that Destroy() has queued
        wxTheApp->Yield(true);
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Pumps events for `duration` whatever happens; for "nothing changes meanwhile" checks.
inline void pumpFor(std::chrono::milliseconds duration) {
    pumpUntil([] { return false; }, duration);
}

// A click on `button` as the toolkit delivers it: a button event from the button.
inline void click(wxButton& button) {
    wxCommandEvent event(wxEVT_BUTTON, button.GetId());
    event.SetEventObject(&button);
    button.GetEventHandler()->ProcessEvent(event);
}

// Gives `window`'s top-level window the X keyboard focus, then `window` the toolkit's
// focus. Without a window manager only an explicit request moves the X focus.
inline bool focusForKeys(wxWindow& window) {
    wxWindow* top = wxGetTopLevelParent(&window);
    top->Raise();
    window.SetFocus();
    return pumpUntil([&] { return wxWindow::FindFocus() == &window; });
}

// Presses and releases `key` through the X server's test extension (on Windows, the
// system's input queue).
// On Windows the keypad's Enter is the extended Return key, which wxWidgets' simulator
// cannot name: it goes in as a keyboard sends it.
inline void pressKey(int key, int modifiers = wxMOD_NONE) {
#ifdef __WXMSW__
    if (key == WXK_NUMPAD_ENTER && modifiers == wxMOD_NONE) {
        INPUT presses[2] = {};
        for (INPUT& press : presses) {
            press.type = INPUT_KEYBOARD;
            press.ki.wVk = VK_RETURN;
            press.ki.dwFlags = KEYEVENTF_EXTENDEDKEY;
        }
        presses[1].ki.dwFlags |= KEYEVENTF_KEYUP;
        ::SendInput(2, presses, sizeof(INPUT));
        pumpFor(std::chrono::milliseconds(50));
        return;
    }
#endif
    wxUIActionSimulator simulator;
    simulator.Char(key, modifiers);
    pumpFor(std::chrono::milliseconds(50));
}

// Answers every modal dialog at once, recording its title.
class ModalRecorder final : public wxModalDialogHook {
public:
    ModalRecorder() { Register(); }
    ~ModalRecorder() override { Unregister(); }
    std::vector<std::string> titles;

protected:
    int Enter(wxDialog* dialog) override {
        titles.push_back(dialog->GetTitle().utf8_string());
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

}  // namespace quorvel::ui::testing
