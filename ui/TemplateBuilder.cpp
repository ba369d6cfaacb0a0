#include "ui/TemplateBuilder.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "res/ResourceIds.h"
#include "ui/AppIcon.h"

namespace quorvel::ui {
namespace {

using res::ControlKind;

bool isList(ControlKind kind) {
    return kind == ControlKind::List || kind == ControlKind::EditableList;
}

// Static texts start a new group of radio buttons, as WS_GROUP does on them.
bool startsGroup(ControlKind kind) {
    switch (kind) {
        case ControlKind::Label:
        case ControlKind::RightLabel:
        case ControlKind::CenterLabel:
        case ControlKind::CenterLabelNoPrefix:
            return true;
        default:
            return false;
    }
}

wxWindow* makeLabel(wxDialog& dialog, int id, const wxString& text, const wxRect& rect,
                    long align, bool prefix) {
    auto* label = new wxStaticText(&dialog, id, wxString(), rect.GetPosition(),
                                   rect.GetSize(), align | wxST_NO_AUTORESIZE);
    if (prefix)
        label->SetLabel(text);      // '&' marks the mnemonic, "&&" shows one '&'
    else
        label->SetLabelText(text);  // every '&' shows as itself
    return label;
}

// The icon control shows the picture that fits its size best.
wxWindow* makeIcon(wxDialog& dialog, int id, const wxRect& rect) {
    const int side = std::min(rect.width, rect.height);
    const int pixels = side >= 48 ? 48 : side >= 32 ? 32 : 16;
    return new wxStaticBitmap(&dialog, id, appIconBitmap(pixels), rect.GetPosition(),
                              rect.GetSize());
}

// The toolkit's fonts need not match the metrics the template was laid out for: a
// label's text may be wider than its box (GTK would wrap it and hide the rest), and a
// check box or radio button may need more height than its box. Such a control grows to
// what it needs: a left-aligned label to the left, keeping its right edge next to the
// control it names (never past the dialog's left edge); a check box or radio button
// about its vertical centre.
void fitToContents(wxWindow& window, ControlKind kind, const wxRect& rect) {
    const wxSize best = window.GetBestSize();
    wxRect fitted = rect;
    if (kind == ControlKind::Label && best.x > rect.width) {
        const int right = rect.GetRight();
        fitted.x = std::max(0, right + 1 - best.x);
        fitted.width = right + 1 - fitted.x;
    } else if ((kind == ControlKind::CheckBox || kind == ControlKind::CenterCheckBox ||
                kind == ControlKind::Radio) && best.y > rect.height) {
        fitted.y = rect.y - (best.y - rect.height) / 2;
        fitted.height = best.y;
    }
    if (fitted != rect) window.SetSize(fitted);
}

wxWindow* makeControl(wxDialog& dialog, const res::ControlTemplate& control,
                      bool startRadioGroup) {
    const int id = windowIdOf(control.id);
    const wxString text = wxString::FromUTF8(control.text ? control.text : "");
    wxRect rect = controlRect(dialog, control);
    if (isList(control.kind)) rect.height = wxDefaultCoord;
    const wxPoint pos = rect.GetPosition();
    const wxSize size = rect.GetSize();

    switch (control.kind) {
        case ControlKind::DefaultButton: {
            auto* button = new wxButton(&dialog, id, text, pos, size);
            button->SetDefault();
            return button;
        }
        case ControlKind::Button:
            return new wxButton(&dialog, id, text, pos, size);
        case ControlKind::Label:
            return makeLabel(dialog, id, text, rect, wxALIGN_LEFT, true);
        case ControlKind::RightLabel:
            return makeLabel(dialog, id, text, rect, wxALIGN_RIGHT, true);
        case ControlKind::CenterLabel:
            return makeLabel(dialog, id, text, rect, wxALIGN_CENTRE_HORIZONTAL, true);
        case ControlKind::CenterLabelNoPrefix:
            return makeLabel(dialog, id, text, rect, wxALIGN_CENTRE_HORIZONTAL, false);
        case ControlKind::Icon:
            return makeIcon(dialog, id, rect);
        case ControlKind::List:
            // Never sorted: items keep the order in which they are added.
            return new wxChoice(&dialog, id, pos, size);
        case ControlKind::EditableList:
            // A wxComboBox never adds typed text to its list.
            return new wxComboBox(&dialog, id, wxString(), pos, size, 0, nullptr,
                                  wxCB_DROPDOWN);
        case ControlKind::Edit:
            return new wxTextCtrl(&dialog, id, text, pos, size, wxTE_LEFT);
        case ControlKind::CheckBox:
            return new wxCheckBox(&dialog, id, text, pos, size);
        case ControlKind::CenterCheckBox:
            // GTK cannot centre a check box's text; the box stays where it is.
            return new wxCheckBox(&dialog, id, text, pos, size);
        case ControlKind::Radio:
            return new wxRadioButton(&dialog, id, text, pos, size,
                                     startRadioGroup ? wxRB_GROUP : 0);
        case ControlKind::GroupBox:
            // Its contents are siblings, not children, as in the template.
            return new wxStaticBox(&dialog, id, text, pos, size);
    }
    return nullptr;
}

}  // namespace

int windowIdOf(int templateId) { return templateId == -1 ? wxID_ANY : templateId; }

wxRect controlRect(wxWindow& dialog, const res::ControlTemplate& control) {
    const wxPoint pos = dialog.ConvertDialogToPixels(wxPoint(control.x, control.y));
    const wxSize size = dialog.ConvertDialogToPixels(wxSize(control.w, control.h));
    return wxRect(pos, size);
}

std::vector<wxWindow*> buildDialogControls(wxDialog& dialog, const res::DialogTemplate& tpl) {
    dialog.SetTitle(wxString::FromUTF8(tpl.caption ? tpl.caption : ""));
    dialog.SetClientSize(dialog.ConvertDialogToPixels(wxSize(tpl.w, tpl.h)));

    std::vector<wxWindow*> controls;
    controls.reserve(tpl.controls.size());
    bool radioSinceGroupStart = false;
    for (const auto& control : tpl.controls) {
        const bool isRadio = control.kind == ControlKind::Radio;
        wxWindow* window = makeControl(dialog, control, isRadio && !radioSinceGroupStart);
        fitToContents(*window, control.kind, controlRect(dialog, control));
        if (isRadio) radioSinceGroupStart = true;
        if (startsGroup(control.kind)) radioSinceGroupStart = false;
        controls.push_back(window);
        if (control.id == res::ID_OK) dialog.SetAffirmativeId(res::ID_OK);
        if (control.id == res::ID_CANCEL) dialog.SetEscapeId(res::ID_CANCEL);
    }
    return controls;
}

wxWindow* findControl(const wxWindow& dialog, int templateId) {
    if (templateId == -1) return nullptr;
    for (wxWindow* child : dialog.GetChildren())
        if (child->GetId() == templateId) return child;
    return nullptr;
}

}  // namespace quorvel::ui
