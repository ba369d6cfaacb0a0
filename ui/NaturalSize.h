// The size a control needs to show itself whole, whatever size it has been given.
#pragma once

#include <wx/gdicmn.h>
#include <wx/window.h>

namespace quorvel::ui {

// The toolkit's natural size of `window`: wxWidgets' best size without the minimum size
// a control takes from the size it was created with. A single-line edit scrolls its
// text, so it needs no width, only its height; under GTK that height is the entry's
// own, which wxWidgets' figure for it misses (below it before the window is shown,
// above it after).
wxSize naturalSize(wxWindow& window);

// The size `text` takes when `window` draws it in `font`: the toolkit's extent, widened
// to the right-most pixel the text really paints. Wine's Tahoma, for one, lays out some
// letters ("w") wider than the extent it reports for them, so a label sized to that
// extent cuts off its end.
wxSize drawnTextExtent(const wxWindow& window, const wxString& text, const wxFont& font);

}  // namespace quorvel::ui
