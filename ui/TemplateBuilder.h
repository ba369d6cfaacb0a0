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
// Positions and sizes are dialog units converted with the dialog's font. Lists take
// the template width and their natural height (the template height is the height of
// the dropped-down list). A left-aligned label whose text is wider than its box grows
// to the left, keeping its right edge; a check box or radio button that needs more
// height grows about its centre. Controls are created in template order, which makes
// it the tab order.
#pragma once

#include <vector>

#include <wx/dialog.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

#include "res/DialogTemplate.h"

namespace quorvel::ui {

// The window id a template id becomes.
int windowIdOf(int templateId);

// The rectangle of a control in pixels, for `dialog`'s font.
wxRect controlRect(wxWindow& dialog, const res::ControlTemplate& control);

// Sets the dialog's caption and client size, then creates every control of `tpl` as a
// child of `dialog`. Returns the controls in template order.
std::vector<wxWindow*> buildDialogControls(wxDialog& dialog, const res::DialogTemplate& tpl);

// The control with template id `templateId` among `dialog`'s children; null when there
// is none or the id is -1.
wxWindow* findControl(const wxWindow& dialog, int templateId);

// findControl cast to the control's class; null when missing or of another class.
template <class Control>
Control* findControlAs(const wxWindow& dialog, int templateId) {
    return dynamic_cast<Control*>(findControl(dialog, templateId));
}

}  // namespace quorvel::ui
