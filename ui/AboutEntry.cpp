// The About entry of the main dialog's menu, and the command that opens the About box.
#include "ui/AboutEntry.h"

#include "res/ResourceIds.h"
#include "ui/AboutDialog.h"

namespace quorvel::ui {

bool appendAboutEntry(wxMenu& menu, const wxString& text)
{
    // A missing string loads as an empty one; neither gives an entry.
    if (text.empty())
        return false;
    menu.AppendSeparator();
    menu.Append(res::IDM_ABOUTBOX, text);
    return true;
}

bool isAboutCommand(unsigned int commandId)
{
    // The low four bits of a system command are the system's own; only the rest names
    // the command.
    return (commandId & 0xFFF0u) == static_cast<unsigned int>(res::IDM_ABOUTBOX);
}

void runAboutBox(wxWindow* owner)
{
    AboutDialog dialog(owner);
    // How the box was closed does not matter: it only informs.
    dialog.ShowModal();
}

}  // namespace quorvel::ui
