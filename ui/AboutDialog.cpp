#include "ui/AboutDialog.h"

#include <vector>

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
    const res::DialogTemplate& tpl = res::aboutTemplate();

    // The builder makes every control but the links; the links are ours, made in their
    // template places. They come last in the template, so the order is kept.
    std::vector<res::ControlTemplate> plain;
    for (const res::ControlTemplate& control : tpl.controls) {
        if (!isLinkId(control.id))
            plain.push_back(control);
    }
    buildDialogControls(*this, res::DialogTemplate{tpl.id, tpl.caption, tpl.w, tpl.h, plain});
    for (const res::ControlTemplate& control : tpl.controls) {
        if (!isLinkId(control.id))
            continue;
        const wxRect rect = controlRect(*this, control);
        auto* link = new LinkLabel(this, control.id, wxString::FromUTF8(control.text), rect.GetPosition(),
                                   rect.GetSize(), kLinkCenter);
        (control.id == res::IDC_MAIL_LINK ? m_mailLink : m_webLink) = link;
    }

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
