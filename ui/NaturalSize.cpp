/*
 * Measures a window without the minimum size set on it, lifting that limit for the measurement and
 * putting it back before returning.
 */
#include "ui/NaturalSize.h"

#include <wx/textctrl.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

namespace quorvel::ui {
namespace {

#ifdef __WXGTK3__
// The natural height GTK gives the widget when no size is asked of it.
int gtkNaturalHeight(GtkWidget* widget) {
    int width = -1;
    int height = -1;
    // The requested size is a lower bound for the preferred one, so it is cleared while measuring;
    // -1 means unset.
    gtk_widget_get_size_request(widget, &width, &height);
    gtk_widget_set_size_request(widget, -1, -1);
    GtkRequisition natural{0, 0};
    gtk_widget_get_preferred_size(widget, nullptr, &natural);
    gtk_widget_set_size_request(widget, width, height);
    return natural.height;
}
#endif

}  // namespace

wxSize naturalSize(wxWindow& window) {
    const wxSize minimum = window.GetMinSize();
    window.SetMinSize(wxDefaultSize);
    // The best size is cached: it is dropped here to be measured anew, and again below so that
    // this figure does not stay.
    window.InvalidateBestSize();
    wxSize size = window.GetBestSize();
    window.SetMinSize(minimum);
    window.InvalidateBestSize();

    if (auto* edit = dynamic_cast<wxTextCtrl*>(&window); edit && edit->IsSingleLine()) {
        size.x = 0;
#ifdef __WXGTK3__
        size.y = gtkNaturalHeight(edit->m_widget);
#endif
    }
    return size;
}

}  // namespace quorvel::ui
