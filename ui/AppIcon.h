// The program's icon IDR_MAINFRAME for wxWidgets: the window icons and the picture
// that an Icon control of a dialog template shows.
#pragma once

#include <wx/bitmap.h>
#include <wx/iconbndl.h>

namespace quorvel::ui {

// The 16, 32 and 48 pixel images, for wxTopLevelWindow::SetIcons.
wxIconBundle appIconBundle();

// The image `pixels` square (16, 32 or 48); an invalid bitmap for any other size.
wxBitmap appIconBitmap(int pixels);

}  // namespace quorvel::ui
