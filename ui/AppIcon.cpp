#include "ui/AppIcon.h"

#include <wx/icon.h>

#include "res/IconData.h"

namespace quorvel::ui {

wxBitmap appIconBitmap(int pixels) {
    const auto png = res::mainframeIconPng(pixels);
    if (png.empty()) return wxBitmap();
    return wxBitmap::NewFromPNGData(png.data(), png.size());
}

wxIconBundle appIconBundle() {
    wxIconBundle bundle;
    for (int pixels : {16, 32, 48}) {
        const wxBitmap bitmap = appIconBitmap(pixels);
        if (!bitmap.IsOk()) continue;
        wxIcon icon;
        icon.CopyFromBitmap(bitmap);
        bundle.AddIcon(icon);
    }
    return bundle;
}

}  // namespace quorvel::ui
