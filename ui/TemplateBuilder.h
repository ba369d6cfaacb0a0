// Builds the wxWidgets controls of a dialog template onto a dialog.
//
// Ids: a template id of -1 becomes wxID_ANY (the control is never addressed); every
// other id is kept as the window id, so IDOK and IDCANCEL stay 1 and 2 (wxWidgets' own
// wxID_OK/wxID_CANCEL are 5100/5101 and are not used). The dialog's affirmative id is
// set to IDOK and its escape id to IDCANCEL when the template has such a control, so
// Esc (and, through wxDialog's defaults, the close box) presses the button with id 2,
// or the one with id 1 when there is no id 2; a dialog that handles those buttons
// itself simply does not Skip() their events.
//
// Geometry: dialog units are converted with the base units of the dialog's font, then
// multiplied by one scale for the whole dialog. The scale is the smallest one (never
// below 1) at which every control's natural size fits its rectangle, so the toolkit's
// fonts and fixed paddings never clip a text or squeeze a control: where the base units
// alone would leave a control too small, the whole dialog grows evenly and keeps the
// template's proportions. A list's template height is its dropped-down height; closed,
// it takes its natural height, and it is fitted into the height of a template edit.
// A label on the row of a taller control (a list, an edit, a check box or a radio
// button) is centred vertically on that control, and so is a check box or radio button
// on the row of a list or an edit. Controls are created in template
// order, which makes it the tab order.
//
// Keys: on GTK the builder gives the dialog the keys of Windows' dialog manager, which
// does all of this itself on Windows. Enter (or the keypad's Enter) on a drop-down list
// whose list is closed presses the default button, wherever the focus came from (GTK
// puts it on the list's arrow button, which wxWindow::FindFocus does not report); an
// editable list is one Tab stop, its entry, and a click on its arrow puts the focus
// there; every arrow key moves round the group of radio buttons and selects the button.
#pragma once

#include <functional>
#include <vector>

#include <wx/dialog.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

#include "res/DialogTemplate.h"

namespace quorvel::ui {

// Height, in dialog units, that a closed list is fitted into: that of a template edit.
inline constexpr int kClosedListHeight = 14;

// The window id a template id becomes.
int windowIdOf(int templateId);

// Makes a control of the dialog's own class for a template entry, at `rect` (pixels),
// or returns null so that the builder makes its standard control.
using ControlMaker =
    std::function<wxWindow*(wxDialog& dialog, const res::ControlTemplate& control, const wxRect& rect)>;

// Sets the dialog's caption, creates every control of `tpl` as a child of `dialog`,
// then lays them out (layoutDialogControls). Returns the controls in template order.
std::vector<wxWindow*> buildDialogControls(wxDialog& dialog, const res::DialogTemplate& tpl,
                                           const ControlMaker& maker = {});

// Finds the dialog's scale from the controls' natural sizes now, places every control
// and sets the client size. A dialog whose contents change those sizes after building
// (lists filled with their items) lays them out again. Returns the scale.
double layoutDialogControls(wxDialog& dialog, const res::DialogTemplate& tpl,
                            const std::vector<wxWindow*>& controls);

// The scale the last layout of `dialog` found; 1 for a window never laid out.
double templateScale(const wxWindow& dialog);

// The rectangle of a control's template entry in pixels: dialog units at the base units
// of `dialog`'s font, times templateScale(dialog). For a list, the dropped-down height.
wxRect controlRect(const wxWindow& dialog, const res::ControlTemplate& control);

// A length in pixels of the template's own font (res::kTemplateBaseUnitY) as pixels of
// `dialog`: scaled as its dialog units are.
int templatePixels(const wxWindow& dialog, int pixels);

// The control with template id `templateId` among `dialog`'s children; null when there
// is none or the id is -1.
wxWindow* findControl(const wxWindow& dialog, int templateId);

// The child of `dialog` that holds the keyboard focus, also when the toolkit gives the
// focus to a part of it (GTK focuses the arrow button of a drop-down list, and
// wxWindow::FindFocus then reports no window at all); null when no child holds it.
wxWindow* focusedControl(const wxWindow& dialog);

// Whether `list`, a drop-down list or an editable list, shows its list now.
bool listIsOpen(const wxWindow& list);

// findControl cast to the control's class; null when missing or of another class.
template <class Control>
Control* findControlAs(const wxWindow& dialog, int templateId) {
    return dynamic_cast<Control*>(findControl(dialog, templateId));
}

}  // namespace quorvel::ui
