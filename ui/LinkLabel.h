// LinkLabel: static text that behaves as a hyperlink. Underlined, drawn in a link
// colour, in a hover colour and with a hand while the mouse is over it, in a visited
// colour once its address has been opened; a tooltip shows the address. A click opens
// the address (openAddress) and reports a failure with a beep and an error box.
// UI thread only.
#pragma once

#include <functional>

#include <wx/colour.h>
#include <wx/control.h>
#include <wx/cursor.h>
#include <wx/font.h>

#include "ui/OpenAddress.h"

namespace quorvel::ui {

// Alignment bits of a label, with the values of the static-text styles they stand for.
inline constexpr unsigned kLinkCenter = 0x0001;       // centred horizontally
inline constexpr unsigned kLinkRight = 0x0002;        // right-aligned
inline constexpr unsigned kLinkCenterImage = 0x0200;  // centred vertically

// A rectangle by its edges, in the parent's client coordinates.
struct LinkRect {
    int left, top, right, bottom;
    friend bool operator==(const LinkRect&, const LinkRect&) = default;
};

// The rectangle of a label fitted to its text of textWidth x textHeight. Vertically:
// centred when `style` has kLinkCenterImage (shrunk at top and bottom by half the
// difference), else one text line from the top. Horizontally: centred for kLinkCenter,
// right edge kept for kLinkRight, else left edge kept. The halves truncate toward
// zero, and a text larger than the rectangle makes it grow on both sides.
LinkRect fitRectToText(LinkRect rect, int textWidth, int textHeight, unsigned style);

inline const wxColour kLinkNormalColour{0, 0, 238};
inline const wxColour kLinkVisitedColour{85, 26, 139};
inline const wxColour kLinkHoverColour{0, 0, 139};

// The colour a label shows: hover while hot, else visited once followed, else normal.
wxColour chooseLinkColour(bool hot, bool followed, const wxColour& normal, const wxColour& visited,
                          const wxColour& hover);

class LinkLabel : public wxControl {
public:
    // What a click reaches outside the label. Tests install their own; the default is
    // the system's launcher, wxBell and wxMessageBox.
    struct Hooks {
        AddressLauncher* launcher = nullptr;  // nullptr: systemLauncher()
        std::function<void()> beep;           // empty: wxBell()
        std::function<void(const wxString& message, const wxString& caption, wxWindow* parent)> messageBox;
    };
    // Applies to every label until replaced; nullptr restores the defaults. The hooks
    // object must outlive its use.
    static void setHooks(const Hooks* hooks);

    LinkLabel() = default;
    // `text` is shown; `alignment` holds kLink* bits. The label is prepared at once: an
    // empty address takes the text, an empty text the address, the font gets its
    // underline, the label is fitted to its text and gets its cursor and tooltip.
    LinkLabel(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos, const wxSize& size,
              unsigned alignment = 0, const wxString& address = wxString());
    bool Create(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos, const wxSize& size,
                unsigned alignment = 0, const wxString& address = wxString());
    ~LinkLabel() override;

    // The address, UTF-8 readable form; setting it fits the label again and makes the
    // tooltip show it.
    void setAddress(const wxString& address);
    wxString address() const { return m_address; }

    // An invalid hover colour (wxNullColour) stands for the system's highlight colour.
    void setPalette(const wxColour& normal, const wxColour& visited, const wxColour& hover);
    wxColour rgbNormal() const { return m_rgbNormal; }
    wxColour rgbVisited() const { return m_rgbVisited; }
    wxColour rgbHover() const { return m_rgbHover; }

    void setFollowed(bool followed);
    bool isFollowed() const { return m_followed; }
    bool isHot() const { return m_hot; }

    // An invalid cursor (wxNullCursor) loads the default hand cursor again.
    void setHandCursor(const wxCursor& cursor);
    const wxCursor& handCursor() const { return m_handCursor; }

    void setUnderlined(bool underlined);
    bool isUnderlined() const { return m_underlined; }

    void setFitToText(bool fit);
    bool fitsToText() const { return m_fitToText; }

    unsigned alignment() const { return m_alignment; }
    // The colour the label draws its text in now.
    wxColour currentColour() const;

    void SetLabel(const wxString& text) override;
    bool AcceptsFocus() const override { return false; }

protected:
    wxSize DoGetBestClientSize() const override;

private:
    void prepare();
    void resizeToText();
    void loadHandCursor();
    void showOpenError(int code);
    void redraw(bool now);
    wxSize textExtent() const;

    void onPaint(wxPaintEvent& event);
    void onMouseMove(wxMouseEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void onLinkClicked();

    wxColour m_rgbNormal = kLinkNormalColour;
    wxColour m_rgbVisited = kLinkVisitedColour;
    wxColour m_rgbHover = kLinkHoverColour;
    bool m_hot = false;
    bool m_followed = false;
    bool m_underlined = true;
    bool m_fitToText = true;
    wxString m_address;
    wxFont m_linkFont;
    wxCursor m_handCursor;
    unsigned m_alignment = 0;
};

}  // namespace quorvel::ui
