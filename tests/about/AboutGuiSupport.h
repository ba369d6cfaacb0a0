// Helpers of the About box's window tests: pumping events, mouse events delivered as
// the toolkit delivers them, and a recording stand-in for what a link's click reaches.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/window.h>

#include "ui/LinkLabel.h"
#include "ui/OpenAddress.h"

namespace quorvel::ui::about_testing {

// Runs pending events until `condition` holds or five seconds have passed.
inline bool pumpUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxTheApp->Yield(true);
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

inline void pumpFor(std::chrono::milliseconds duration)
{
    pumpUntil([] { return false; }, duration);
}

// A mouse event at `point` (the window's client coordinates) sent to `window`.
inline void sendMouse(wxWindow& window, wxEventType type, wxPoint point)
{
    wxMouseEvent event(type);
    event.SetPosition(point);
    event.SetEventObject(&window);
    event.SetId(window.GetId());
    window.GetEventHandler()->ProcessEvent(event);
}

// Answers openAddress as told and records what it was asked.
class FakeLauncher final : public AddressLauncher {
public:
    int shellResult = kErrorNoAssociation;
    std::optional<std::string> command;
    int runResult = kOpenSucceeded;
    std::vector<std::string> shellOpens;
    std::vector<std::pair<std::string, std::string>> runs;

    int shellOpen(const std::string& address) override
    {
        shellOpens.push_back(address);
        return shellResult;
    }
    std::optional<std::string> webPageCommand() override { return command; }
    int runCommand(const std::string& cut, const std::string& address) override
    {
        runs.emplace_back(cut, address);
        return runResult;
    }
};

// Installs itself as every label's hooks while it lives: the fake launcher, a counted
// beep and recorded message boxes.
struct RecordedBox {
    wxString message;
    wxString caption;
    wxWindow* parent;
};

class LinkHooksRecorder {
public:
    LinkHooksRecorder()
    {
        m_hooks.launcher = &launcher;
        m_hooks.beep = [this] { ++beeps; };
        m_hooks.messageBox = [this](const wxString& message, const wxString& caption, wxWindow* parent) {
            boxes.push_back({message, caption, parent});
        };
        LinkLabel::setHooks(&m_hooks);
    }
    ~LinkHooksRecorder() { LinkLabel::setHooks(nullptr); }
    LinkHooksRecorder(const LinkHooksRecorder&) = delete;
    LinkHooksRecorder& operator=(const LinkHooksRecorder&) = delete;

    FakeLauncher launcher;
    int beeps = 0;
    std::vector<RecordedBox> boxes;

private:
    LinkLabel::Hooks m_hooks;
};

// What the X server shows of `window`'s client area, read from the root window with
// a connection of our own (the toolkit's screen context may show an older picture).
wxImage grabClientArea(wxWindow& window);

// Whether `image` has a pixel of exactly `colour`: fully covered parts of a glyph.
inline bool hasPixelOf(const wxImage& image, const wxColour& colour)
{
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
                image.GetBlue(x, y) == colour.Blue())
                return true;
        }
    }
    return false;
}

// The longest unbroken horizontal run of pixels that differ clearly from `background`,
// over all rows: an underline makes one as long as the text, letters alone do not.
inline int longestInkRun(const wxImage& image, const wxColour& background)
{
    int best = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        int run = 0;
        for (int x = 0; x < image.GetWidth(); ++x) {
            const int difference = std::abs(image.GetRed(x, y) - background.Red()) +
                                   std::abs(image.GetGreen(x, y) - background.Green()) +
                                   std::abs(image.GetBlue(x, y) - background.Blue());
            run = difference > 60 ? run + 1 : 0;
            best = std::max(best, run);
        }
    }
    return best;
}

}  // namespace quorvel::ui::about_testing
