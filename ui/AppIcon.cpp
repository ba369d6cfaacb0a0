/*
 * Decodes the PNG data for one size into a bitmap, and gathers the sizes that decode into an icon
 * bundle.
 */
#include "ui/AppIcon.h"

#include <wx/icon.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include "res/IconData.h"

namespace quorvel::ui {

wxBitmap appIconBitmap(int pixels) {
    const auto png = res::mainframeIconPng(pixels);
    if (png.empty()) return wxBitmap();
    // wxImage cannot read PNG until this handler is registered; it then owns the handler.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(png.data(), png.size());
    const wxImage image(stream, wxBITMAP_TYPE_PNG);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

wxIconBundle appIconBundle() {
    wxIconBundle bundle;
    for (int pixels : {16, 32, 48}) {
        const wxBitmap bitmap = appIconBitmap(pixels);
        // A size without a usable image is skipped, so the bundle may be empty.
        if (!bitmap.IsOk()) continue;
        wxIcon icon;
        icon.CopyFromBitmap(bitmap);
        bundle.AddIcon(icon);
    }
    return bundle;
}

}  // namespace quorvel::ui
