// The real MessageSink of the main dialog: each message becomes a modal wx message box
// that returns once the user has dismissed it.
#pragma once

#include <string>

#include <wx/window.h>

#include "audio/MessageSink.h"

namespace quorvel::ui {

class MessageBoxes final : public MessageSink {
public:
    // `owner` owns the version box (it may be null, and need not be shown yet); the
    // engine error box never has an owner.
    explicit MessageBoxes(wxWindow* owner) : m_owner(owner) {}

    void showAudioError(const std::string& text) override;
    void showVersionError(const std::string& text) override;

private:
    wxWindow* m_owner;
};

// The application's name, the caption of the version box: the executable's file name
// without its directory and extension.
wxString applicationName();

}  // namespace quorvel::ui
