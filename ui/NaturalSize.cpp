/*
 * Measures a control or a piece of text by asking the toolkit, then corrects answers that fall
 * short: size limits are lifted while a control is measured, and text is painted off screen and
 * scanned for ink.
 */
#include "ui/NaturalSize.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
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
    gtk_widget_get_size_request(widget, &width, &height);
    // A request still in force would raise the preferred size, so it is lifted here and put back
    // after measuring; -1 means unset.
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
    window.InvalidateBestSize();
    wxSize size = window.GetBestSize();
    window.SetMinSize(minimum);
    window.InvalidateBestSize();

    if (auto* edit = dynamic_cast<wxTextCtrl*>(&window); edit && edit->IsSingleLine()) {
        // Zero never raises the scale in findScale, and layoutDialogControls then keeps the
        // template's width.
        size.x = 0;
#ifdef __WXGTK3__
        size.y = gtkNaturalHeight(edit->m_widget);
#endif
    }
    return size;
}

wxSize drawnTextExtent(const wxWindow& window, const wxString& text, const wxFont& font) {
    int width = 0;
    int height = 0;
    window.GetTextExtent(text, &width, &height, nullptr, nullptr, &font);
    if (text.empty() || width <= 0 || height <= 0) return {width, height};
    // The text drawn black on white with room to spare; any pixel it touches past the
    // extent widens it.
    const int room = 2 * width + 2 * height;
    wxBitmap bitmap(room, height, 24);
    {
        // The inner scope ends the DC, releasing the bitmap before it is converted.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetFont(font);
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(text, 0, 0);
    }
    const wxImage image = bitmap.ConvertToImage();
    // Scanning leftwards, the first inked column is the right-most: with width 40, ink at x = 43
    // gives 44.
    for (int x = room - 1; x >= width; --x) {
        for (int y = 0; y < height; ++y) {
            if (image.GetRed(x, y) < 224 || image.GetGreen(x, y) < 224 || image.GetBlue(x, y) < 224)
                return {x + 1, height};
        }
    }
    return {width, height};
}

}  // namespace quorvel::ui
