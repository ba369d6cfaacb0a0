// The screen reader of the window tests; Xlib and GDI stay out of the tests' own
// sources.
#include "tests/about/AboutGuiSupport.h"

#ifdef __WXMSW__
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#else
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace quorvel::ui::about_testing {

#ifdef __WXMSW__

// The screen as the desktop shows it now, copied through a screen context.
wxImage grabClientArea(wxWindow& window)
{
    const wxSize size = window.GetClientSize();
    const wxPoint origin = window.ClientToScreen(wxPoint(0, 0));
    // A bitmap needs a positive size, so an empty side becomes one pixel: 0 by 20 gives a 1 by 20
    // image.
    if (size.GetWidth() <= 0 || size.GetHeight() <= 0)
        return wxImage(size.GetWidth() > 0 ? size.GetWidth() : 1, size.GetHeight() > 0 ? size.GetHeight() : 1);
    wxBitmap shot(size.GetWidth(), size.GetHeight(), 24);
    {
        // The inner scope ends the memory context, which releases the bitmap before it is
        // converted.
        wxScreenDC screen;
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, size.GetWidth(), size.GetHeight(), &screen, origin.x, origin.y);
    }
    return shot.ConvertToImage();
}

#else

wxImage grabClientArea(wxWindow& window)
{
    // Opened at the first call and shared by later ones, which come often while a test polls the
    // screen.
    static Display* display = XOpenDisplay(nullptr);
    const wxSize size = window.GetClientSize();
    const wxPoint origin = window.ClientToScreen(wxPoint(0, 0));
    // Starts out black and is returned like that when the screen cannot be read.
    wxImage image(size.GetWidth(), size.GetHeight());
    if (display == nullptr || size.GetWidth() <= 0 || size.GetHeight() <= 0)
        return image;
    XImage* shot = XGetImage(display, DefaultRootWindow(display), origin.x, origin.y, size.GetWidth(),
                             size.GetHeight(), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return image;
    for (int y = 0; y < size.GetHeight(); ++y) {
        for (int x = 0; x < size.GetWidth(); ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            // Reads the pixel as 0xRRGGBB: 0x336699 gives 0x33, 0x66 and 0x99.
            image.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
        }
    }
    // Frees the pixel data along with the structure.
    XDestroyImage(shot);
    return image;
}

#endif

}  // namespace quorvel::ui::about_testing
