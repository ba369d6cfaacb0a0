#include "ui/TemplateBuilder.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clntdata.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif
#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#endif

#include "res/ResourceIds.h"
#include "ui/AppIcon.h"
#include "ui/NaturalSize.h"

namespace quorvel::ui {
namespace {

using res::ControlKind;

bool isList(ControlKind kind) {
    return kind == ControlKind::List || kind == ControlKind::EditableList;
}

bool isLabel(ControlKind kind) {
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

bool isCheckLike(ControlKind kind) {
    return kind == ControlKind::CheckBox || kind == ControlKind::CenterCheckBox ||
           kind == ControlKind::Radio;
}

// The controls that a label, or the text of a check box or radio button, stands beside
// on its row: the native ones that are taller than a line of text.
bool isRowControl(ControlKind kind, ControlKind follower) {
    switch (kind) {
        case ControlKind::List:
        case ControlKind::EditableList:
        case ControlKind::Edit:
            return true;
        case ControlKind::CheckBox:
        case ControlKind::CenterCheckBox:
        case ControlKind::Radio:
            return isLabel(follower);
        default:
            return false;
    }
}

// Static texts start a new group of radio buttons, as WS_GROUP does on them.
bool startsGroup(ControlKind kind) { return isLabel(kind); }

// The height, in dialog units, a control occupies on its row: a closed list stands in
// the height of an edit, whatever its dropped-down height.
int rowHeight(const res::ControlTemplate& control) {
    return isList(control.kind) ? std::min(control.h, kClosedListHeight) : control.h;
}

// Pixels per dialog unit across and down, at the base units of the dialog's font.
struct Units {
    double x, y;
};

Units unitsOf(const wxWindow& dialog) {
    // Large counts keep the base units' fractions that a single unit would round away.
    const wxSize many = dialog.ConvertDialogToPixels(wxSize(4000, 8000));
    return {many.x / 4000.0, many.y / 4000.0 / 2.0};
}

// A rectangle in dialog units as pixels at `scale`: its edges are rounded, so controls
// that touch in the template touch on the screen.
wxRect toPixels(const Units& units, double scale, int x, int y, int w, int h) {
    const auto across = [&](int du) { return static_cast<int>(std::lround(du * units.x * scale)); };
    const auto down = [&](int du) { return static_cast<int>(std::lround(du * units.y * scale)); };
    const int left = across(x);
    const int top = down(y);
    return {left, top, across(x + w) - left, down(y + h) - top};
}

// Keeps the scale a layout found with the dialog it laid out.
class ScaleData final : public wxClientData {
public:
    explicit ScaleData(double scale) : m_scale(scale) {}
    double scale() const { return m_scale; }

private:
    double m_scale;
};

int iconPixels(const wxRect& rect) {
    const int side = std::min(rect.width, rect.height);
    return side >= 48 ? 48 : side >= 32 ? 32 : 16;
}

#ifdef __WXGTK__
// GTK gives a drop-down list's focus to its arrow button, and an editable list's to
// its entry and then, at the next Tab, to its arrow button. As on Windows, an editable
// list is one Tab stop: its arrow only opens the list, and a click on it puts the focus
// into the entry, as a click on the entry does.
void gatherToggleButtons(GtkWidget* widget, gpointer found) {
    if (GTK_IS_TOGGLE_BUTTON(widget))
        static_cast<std::vector<GtkWidget*>*>(found)->push_back(widget);
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), gatherToggleButtons, found);
}

void focusEntryWhenOpened(GObject* combo, GParamSpec*, gpointer) {
    gboolean shown = FALSE;
    g_object_get(combo, "popup-shown", &shown, nullptr);
    GtkWidget* entry = gtk_bin_get_child(GTK_BIN(combo));
    if (shown && entry && !gtk_widget_has_focus(entry)) gtk_widget_grab_focus(entry);
}

void makeOneTabStop(wxComboBox& list) {
    auto* combo = static_cast<GtkWidget*>(list.GetHandle());
    if (!combo || !GTK_IS_COMBO_BOX(combo)) return;
    std::vector<GtkWidget*> buttons;
    gtk_container_forall(GTK_CONTAINER(combo), gatherToggleButtons, &buttons);
    for (GtkWidget* button : buttons) gtk_widget_set_can_focus(button, FALSE);
    g_signal_connect(combo, "notify::popup-shown", G_CALLBACK(focusEntryWhenOpened), nullptr);
}

#endif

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

#ifdef __WXMSW__
// A group box's caption as a label of its own, as wide as its text draws. The native
// box clips its caption to the extent its font reports, which Wine's Tahoma gives
// narrower than it draws: "частоты" lost its last stroke.
class CaptionLabel final : public wxStaticText {
public:
    CaptionLabel(wxWindow* parent, const wxString& text) : wxStaticText(parent, wxID_ANY, text) {
        // The base measured itself while it was made, before this class's measure applied.
        InvalidateBestSize();
        SetSize(GetBestSize());
    }

protected:
    wxSize DoGetBestClientSize() const override {
        const wxSize reported = wxStaticText::DoGetBestClientSize();
        const wxSize drawn = drawnTextExtent(*this, GetLabelText(), GetFont());
        return {std::max(reported.x, drawn.x), std::max(reported.y, drawn.y)};
    }
};
#endif

// The icon control shows the picture that fits its size best.
wxWindow* makeIcon(wxDialog& dialog, int id, const wxRect& rect) {
    return new wxStaticBitmap(&dialog, id, appIconBitmap(iconPixels(rect)), rect.GetPosition(),
                              rect.GetSize());
}

// A radio button of the template is no tab stop: Tab passes it by, as a dialog's Tab
// passes a radio button that lacks WS_TABSTOP. A click reaches it, and the arrow keys then
// move round its group.
class TemplateRadioButton final : public wxRadioButton {
public:
    using wxRadioButton::wxRadioButton;
    bool AcceptsFocusFromKeyboard() const override { return false; }
};

wxWindow* makeControl(wxDialog& dialog, const res::ControlTemplate& control, const wxRect& rect,
                      bool startRadioGroup) {
    const int id = windowIdOf(control.id);
    const wxString text = wxString::FromUTF8(control.text ? control.text : "");
    const wxPoint pos = rect.GetPosition();
    const wxSize size = isList(control.kind) ? wxSize(rect.width, wxDefaultCoord) : rect.GetSize();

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
        case ControlKind::EditableList: {
            // A wxComboBox never adds typed text to its list.
            auto* list = new wxComboBox(&dialog, id, wxString(), pos, size, 0, nullptr,
                                        wxCB_DROPDOWN);
#ifdef __WXGTK__
            makeOneTabStop(*list);
#endif
            return list;
        }
        case ControlKind::Edit:
            return new wxTextCtrl(&dialog, id, text, pos, size, wxTE_LEFT);
        case ControlKind::CheckBox:
            return new wxCheckBox(&dialog, id, text, pos, size);
        case ControlKind::CenterCheckBox:
            // GTK cannot centre a check box's text; the box stays where it is.
            return new wxCheckBox(&dialog, id, text, pos, size);
        case ControlKind::Radio:
            return new TemplateRadioButton(&dialog, id, text, pos, size,
                                           startRadioGroup ? wxRB_GROUP : 0);
        case ControlKind::GroupBox:
            // Its contents are siblings, not children, as in the template.
#ifdef __WXMSW__
            if (!text.empty())
                return new wxStaticBox(&dialog, id, new CaptionLabel(&dialog, text), pos, size);
#endif
            return new wxStaticBox(&dialog, id, text, pos, size);
    }
    return nullptr;
}

// The size a control needs: its natural size, and for an icon the smallest picture. A
// label needs a line's height even while it is empty, for the texts it shows later.
wxSize neededSize(wxWindow& window) {
    if (dynamic_cast<wxStaticBitmap*>(&window)) return {16, 16};
    wxSize size = naturalSize(window);
    if (dynamic_cast<wxStaticText*>(&window))
        size.y = std::max(size.y, window.GetTextExtent("Ag").y);
    return size;
}

// The smallest scale, not below 1, at which every control's natural size fits its
// rectangle.
double findScale(const Units& units, const res::DialogTemplate& tpl,
                 const std::vector<wxWindow*>& controls) {
    double scale = 1.0;
    for (size_t i = 0; i < controls.size() && i < tpl.controls.size(); ++i) {
        const res::ControlTemplate& control = tpl.controls[i];
        const int height = rowHeight(control);
        if (!controls[i] || control.w <= 0 || height <= 0) continue;
        const wxSize need = neededSize(*controls[i]);
        scale = std::max(scale, need.x / (control.w * units.x));
        scale = std::max(scale, need.y / (height * units.y));
    }
    return scale;
}

// The template index of the control a label (or a check box or radio button) stands
// beside on its row: of the taller native controls whose rows overlap its own, the one
// overlapping most, then the nearest; -1 when there is none.
int rowControlOf(const res::DialogTemplate& tpl, size_t labelIndex) {
    const res::ControlTemplate& label = tpl.controls[labelIndex];
    int best = -1;
    int bestOverlap = 0;
    int bestDistance = 0;
    for (size_t i = 0; i < tpl.controls.size(); ++i) {
        const res::ControlTemplate& control = tpl.controls[i];
        if (i == labelIndex || !isRowControl(control.kind, label.kind) ||
            rowHeight(control) <= label.h)
            continue;
        const int overlap = std::min(label.y + label.h, control.y + rowHeight(control)) -
                            std::max(label.y, control.y);
        if (overlap <= 0) continue;
        const int distance = control.x >= label.x + label.w ? control.x - (label.x + label.w)
                                                             : label.x - (control.x + control.w);
        if (best < 0 || overlap > bestOverlap ||
            (overlap == bestOverlap && std::abs(distance) < std::abs(bestDistance))) {
            best = static_cast<int>(i);
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    return best;
}

// The radio button after (or before) `from` in its group, round from the last to the
// first; null when the group has no other.
wxRadioButton* neighbourInGroup(wxRadioButton& from, bool forward) {
    wxRadioButton* next = forward ? from.GetNextInGroup() : from.GetPreviousInGroup();
    if (!next) next = forward ? from.GetFirstInGroup() : from.GetLastInGroup();
    return next != &from ? next : nullptr;
}

// The keys that the dialog manager of Windows gives a meaning the toolkit does not:
// - Enter, and the keypad's Enter, press the default button when the focus is on a
//   drop-down list whose list is closed (GTK would open it; wxWidgets on Windows leaves
//   the keypad's Enter to the list), wherever that focus came from. An open list keeps
//   the key: it picks the highlighted item there.
// - Each arrow key moves to the next or previous radio button of the group, round from
//   its end, and selects it. GTK moves by the buttons' places on the screen, so that the
//   side arrows do nothing in a column of buttons; wxWidgets on Windows moves through
//   the controls that Tab visits, and the template's radio buttons are no tab stops.
void keepWindowsDialogKeys(wxDialog& dialog) {
    dialog.Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        wxWindow* focus = event.GetModifiers() == wxMOD_NONE ? focusedControl(dialog) : nullptr;
        const bool closedList = dynamic_cast<wxChoice*>(focus) != nullptr &&
                                dynamic_cast<wxComboBox*>(focus) == nullptr && !listIsOpen(*focus);
        if (closedList && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)) {
            auto* button = dynamic_cast<wxButton*>(dialog.GetDefaultItem());
            if (button && button->IsEnabled()) {
                wxCommandEvent click(wxEVT_BUTTON, button->GetId());
                click.SetEventObject(button);
                button->GetEventHandler()->ProcessEvent(click);
                return;
            }
        }
        auto* radio = dynamic_cast<wxRadioButton*>(focus);
        const bool forward = key == WXK_DOWN || key == WXK_RIGHT;
        const bool backward = key == WXK_UP || key == WXK_LEFT;
        if (radio && (forward || backward)) {
            if (wxRadioButton* next = neighbourInGroup(*radio, forward)) {
                next->SetFocus();
                if (!next->GetValue()) {
                    next->SetValue(true);
                    wxCommandEvent picked(wxEVT_RADIOBUTTON, next->GetId());
                    picked.SetEventObject(next);
                    picked.SetInt(1);
                    next->GetEventHandler()->ProcessEvent(picked);
                }
            }
            return;
        }
        event.Skip();
    });
}

}  // namespace

wxWindow* focusedControl(const wxWindow& dialog) {
#ifdef __WXGTK__
    const wxWindow* top = wxGetTopLevelParent(const_cast<wxWindow*>(&dialog));
    auto* window = top ? static_cast<GtkWidget*>(top->GetHandle()) : nullptr;
    if (!window || !GTK_IS_WINDOW(window)) return nullptr;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
    if (!focus || !gtk_widget_has_focus(focus)) return nullptr;
    for (wxWindow* child : dialog.GetChildren()) {
        auto* widget = static_cast<GtkWidget*>(child->GetHandle());
        if (widget && (focus == widget || gtk_widget_is_ancestor(focus, widget))) return child;
    }
    return nullptr;
#else
    // Elsewhere the focused window is found from its native handle upwards: the edit
    // of an editable list reports the list.
    wxWindow* focus = wxWindow::FindFocus();
    while (focus && focus->GetParent() != &dialog) {
        if (focus->IsTopLevel()) return nullptr;
        focus = focus->GetParent();
    }
    return focus;
#endif
}

bool listIsOpen(const wxWindow& list) {
    if (!dynamic_cast<const wxChoice*>(&list) && !dynamic_cast<const wxComboBox*>(&list))
        return false;
#if defined(__WXGTK__)
    auto* widget = static_cast<GtkWidget*>(list.GetHandle());
    if (!widget || !GTK_IS_COMBO_BOX(widget)) return false;
    gboolean shown = FALSE;
    g_object_get(widget, "popup-shown", &shown, nullptr);
    return shown != FALSE;
#elif defined(__WXMSW__)
    return ::SendMessageW(static_cast<HWND>(list.GetHandle()), CB_GETDROPPEDSTATE, 0, 0) != 0;
#else
    return false;
#endif
}

int windowIdOf(int templateId) { return templateId == -1 ? wxID_ANY : templateId; }

double templateScale(const wxWindow& dialog) {
    const auto* data = dynamic_cast<const ScaleData*>(dialog.GetClientObject());
    return data ? data->scale() : 1.0;
}

wxRect controlRect(const wxWindow& dialog, const res::ControlTemplate& control) {
    return toPixels(unitsOf(dialog), templateScale(dialog), control.x, control.y, control.w,
                    control.h);
}

int templatePixels(const wxWindow& dialog, int pixels) {
    const double templateUnitY = res::kTemplateBaseUnitY / 8.0;
    return static_cast<int>(
        std::lround(pixels * unitsOf(dialog).y * templateScale(dialog) / templateUnitY));
}

std::vector<wxWindow*> buildDialogControls(wxDialog& dialog, const res::DialogTemplate& tpl,
                                           const ControlMaker& maker) {
    dialog.SetTitle(wxString::FromUTF8(tpl.caption ? tpl.caption : ""));
    const Units units = unitsOf(dialog);

    std::vector<wxWindow*> controls;
    controls.reserve(tpl.controls.size());
    bool radioSinceGroupStart = false;
    for (const auto& control : tpl.controls) {
        const bool isRadio = control.kind == ControlKind::Radio;
        const wxRect rect = toPixels(units, 1.0, control.x, control.y, control.w, control.h);
        wxWindow* window = maker ? maker(dialog, control, rect) : nullptr;
        if (!window) window = makeControl(dialog, control, rect, isRadio && !radioSinceGroupStart);
        if (isRadio) radioSinceGroupStart = true;
        if (startsGroup(control.kind)) radioSinceGroupStart = false;
        controls.push_back(window);
        if (control.id == res::ID_OK) dialog.SetAffirmativeId(res::ID_OK);
        if (control.id == res::ID_CANCEL) dialog.SetEscapeId(res::ID_CANCEL);
    }
    keepWindowsDialogKeys(dialog);
    layoutDialogControls(dialog, tpl, controls);
    return controls;
}

double layoutDialogControls(wxDialog& dialog, const res::DialogTemplate& tpl,
                            const std::vector<wxWindow*>& controls) {
    const Units units = unitsOf(dialog);
    const double scale = findScale(units, tpl, controls);
    dialog.SetClientObject(new ScaleData(scale));
    dialog.SetClientSize(toPixels(units, scale, 0, 0, tpl.w, tpl.h).GetSize());

    const size_t count = std::min(controls.size(), tpl.controls.size());
    for (size_t i = 0; i < count; ++i) {
        const res::ControlTemplate& control = tpl.controls[i];
        wxWindow* window = controls[i];
        if (!window) continue;
        wxRect rect = toPixels(units, scale, control.x, control.y, control.w, control.h);
        const wxSize need = neededSize(*window);
        // The rounding of the edges may take a pixel from a control that fits exactly.
        rect.width = std::max(rect.width, need.x);
        rect.height = std::max(rect.height, need.y);
        // A closed list keeps its natural height below its template top.
        if (isList(control.kind)) rect.height = need.y;
        // The icon shows the picture that fits its new size best, centred in it.
        if (auto* icon = dynamic_cast<wxStaticBitmap*>(window))
            icon->SetBitmap(appIconBitmap(iconPixels(rect)));
        window->SetSize(rect);
    }
    // Labels, check boxes and radio buttons last: each is centred on the control of its
    // row where that now stands, a label one line high so that its text is centred too.
    for (size_t i = 0; i < count; ++i) {
        const ControlKind kind = tpl.controls[i].kind;
        wxWindow* window = controls[i];
        const bool label = isLabel(kind) && dynamic_cast<wxStaticText*>(window) != nullptr;
        if (!window || !(label || isCheckLike(kind))) continue;
        const int row = rowControlOf(tpl, i);
        if (row < 0 || !controls[row]) continue;
        const wxRect target = controls[row]->GetRect();
        wxRect rect = window->GetRect();
        if (label) rect.height = std::min(rect.height, neededSize(*window).y);
        rect.y = target.y + (target.height - rect.height) / 2;
        window->SetSize(rect);
    }
    return scale;
}

wxWindow* findControl(const wxWindow& dialog, int templateId) {
    if (templateId == -1) return nullptr;
    for (wxWindow* child : dialog.GetChildren())
        if (child->GetId() == templateId) return child;
    return nullptr;
}

}  // namespace quorvel::ui
