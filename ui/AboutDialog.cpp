#include "ui/AboutDialog.h"

#include <wx/button.h>

#include "res/AboutTemplate.h"
#include "res/ResourceIds.h"
#include "ui/TemplateBuilder.h"

#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#endif

namespace quorvel::ui {
namespace {

bool isLinkId(int id)
{
    return id == res::IDC_MAIL_LINK || id == res::IDC_WEB_LINK;
}

}  // namespace

AboutDialog::AboutDialog(wxWindow* owner)
    : wxDialog(owner, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    // The builder makes every control but the links; the links are ours, made in their
    // template places and order, so the dialog's one scale counts their texts too.
    buildDialogControls(*this, res::aboutTemplate(),
                        [this](wxDialog& dialog, const res::ControlTemplate& control, const wxRect& rect) -> wxWindow* {
                            if (!isLinkId(control.id))
                                return nullptr;
                            auto* link = new LinkLabel(&dialog, control.id, wxString::FromUTF8(control.text),
                                                       rect.GetPosition(), rect.GetSize(), kLinkCenter);
                            (control.id == res::IDC_MAIL_LINK ? m_mailLink : m_webLink) = link;
                            return link;
                        });

    // Each link fits itself to its text again, centred on its laid-out rectangle.
    m_mailLink->setAddress(wxString::FromUTF8(res::aboutMailTarget()));
    m_webLink->setAddress(wxString::FromUTF8(res::aboutWebTarget()));

    if (wxWindow* ok = findControl(*this, res::ID_OK))
        ok->SetFocus();
#ifdef __WXMSW__
    // The arrow stands until the next move over a control asks for its own cursor.
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
#endif
    // The template places the box at (0, 0): the owner's client origin.
    if (owner != nullptr)
        Move(owner->ClientToScreen(wxPoint(0, 0)));
}

}  // namespace quorvel::ui
