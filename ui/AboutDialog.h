// AboutDialog: the About box IDD_ABOUTBOX, modal over the main dialog. It shows the
// icon, the title with its version, the author line, OK, and the two link labels whose
// addresses are the mail and web targets. Each box owns fresh labels, so every opening
// starts with both unvisited. UI thread only.
#pragma once

#include <wx/dialog.h>

#include "ui/LinkLabel.h"

namespace quorvel::ui {

class AboutDialog : public wxDialog {
public:
    // `owner` (the main dialog) stays disabled while the box runs modally.
    explicit AboutDialog(wxWindow* owner);

    LinkLabel& mailLink() { return *m_mailLink; }
    LinkLabel& webLink() { return *m_webLink; }

private:
    LinkLabel* m_mailLink = nullptr;  // owned by the window, as every child is
    LinkLabel* m_webLink = nullptr;
};

}  // namespace quorvel::ui
