// The screen reader of the window tests; Xlib stays out of the tests' own sources.
#include "tests/about/AboutGuiSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quorvel::ui::about_testing {

wxImage grabClientArea(wxWindow& window)
{
    static Display* display = XOpenDisplay(nullptr);
    const wxSize size = window.GetClientSize();
    const wxPoint origin = window.ClientToScreen(wxPoint(0, 0));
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
            image.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
        }
    }
    XDestroyImage(shot);
    return image;
}

}  // namespace quorvel::ui::about_testing
