#include "ui/MessageBoxes.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>

namespace quorvel::ui {
namespace {

void showBox(wxWindow* owner, const std::string& text, const wxString& caption) {
    // The texts end in a line feed, which a GTK box would show as an empty last line.
    wxString message = wxString::FromUTF8(text);
    while (message.EndsWith("\n")) message.RemoveLast();
    wxMessageDialog box(owner, message, caption, wxOK | wxICON_NONE | wxCENTRE);
    box.ShowModal();  // there is only OK: the answer is not wanted
}

}  // namespace

void MessageBoxes::showAudioError(const std::string& text) {
    showBox(nullptr, text, wxString::FromUTF8(kAudioErrorCaption));
}

void MessageBoxes::showVersionError(const std::string& text) {
    showBox(m_owner, text, applicationName());
}

wxString applicationName() {
    const wxString path = wxStandardPaths::Get().GetExecutablePath();
    const wxString name = wxFileName(path).GetName();
    if (!name.empty()) return name;
    return wxTheApp ? wxTheApp->GetAppName() : wxString("quorvel");
}

}  // namespace quorvel::ui
