// The About entry of the main dialog and the About box it opens.
#pragma once

#include <wx/menu.h>
#include <wx/string.h>
#include <wx/window.h>

namespace quorvel::ui {

// Appends a separator, then the entry with `text` and the command IDM_ABOUTBOX, to
// menu. An empty text appends neither; the result tells whether anything was appended.
bool appendAboutEntry(wxMenu& menu, const wxString& text);

// True when a command id with its low four bits cleared is IDM_ABOUTBOX.
bool isAboutCommand(unsigned int commandId);

// Runs the About box modally over `owner` and returns when it has closed.
void runAboutBox(wxWindow* owner);

}  // namespace quorvel::ui
