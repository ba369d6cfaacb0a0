#include "ui/LinkLabel.h"

#include <wx/dcclient.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "ui/MessageBoxes.h"
#include "ui/NaturalSize.h"

#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#endif

namespace quorvel::ui {
namespace {

// Shared by all labels and not owned. It is read anew at each click, and a null pointer or an
// unset member selects the default for that part alone.
const LinkLabel::Hooks* g_hooks = nullptr;

}  // namespace

LinkRect fitRectToText(LinkRect rect, int textWidth, int textHeight, unsigned style)
{
    if (style & kLinkCenterImage) {
        // A rectangle 40 high with text 17 high gives half = 11, so 22 come off and 18 remain: an
        // odd difference leaves one pixel over.
        const int half = ((rect.bottom - rect.top) - textHeight) / 2;
        rect.top += half;
        rect.bottom -= half;
    } else {
        rect.bottom = rect.top + textHeight;
    }
    if (style & kLinkCenter) {
        const int half = ((rect.right - rect.left) - textWidth) / 2;
        rect.left += half;
        rect.right -= half;
    } else if (style & kLinkRight) {
        rect.left = rect.right - textWidth;
    } else {
        rect.right = rect.left + textWidth;
    }
    return rect;
}

wxColour chooseLinkColour(bool hot, bool followed, const wxColour& normal, const wxColour& visited,
                          const wxColour& hover)
{
    if (hot)
        return hover;
    if (followed)
        return visited;
    return normal;
}

void LinkLabel::setHooks(const Hooks* hooks)
{
    g_hooks = hooks;
}

LinkLabel::LinkLabel(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos, const wxSize& size,
                     unsigned alignment, const wxString& address)
{
    Create(parent, id, text, pos, size, alignment, address);
}

bool LinkLabel::Create(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos,
                       const wxSize& size, unsigned alignment, const wxString& address)
{
    // Stored before the window is made, because prepare() reads both: the alignment for fitting,
    // the address for the text and the tooltip.
    m_alignment = alignment;
    m_address = address;
#ifndef __WXMSW__
    // The label paints only its text; GTK shows the parent's background under it.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
#endif
    if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE))
        return false;
    wxControl::SetLabel(text);
    Bind(wxEVT_PAINT, &LinkLabel::onPaint, this);
    Bind(wxEVT_MOTION, &LinkLabel::onMouseMove, this);
    Bind(wxEVT_LEFT_DOWN, &LinkLabel::onLeftDown, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &LinkLabel::onCaptureLost, this);
    prepare();
    return true;
}

LinkLabel::~LinkLabel()
{
    // The click keeps the capture; a label that goes away with it must hand it back.
    if (HasCapture())
        ReleaseMouse();
}

void LinkLabel::prepare()
{
    // A label needs only one of its text and its address.
    if (m_address.empty())
        m_address = GetLabel();
    if (GetLabel().empty())
        wxControl::SetLabel(m_address);
    // The link keeps the face and size it was given and adds the underline.
    wxFont font = GetFont();
    // GetFont() returned a copy, so the window keeps its old font until SetFont(). m_linkFont must
    // be set before resizeToText(), which measures with it.
    font.SetUnderlined(m_underlined);
    m_linkFont = font;
    SetFont(m_linkFont);
    resizeToText();
    loadHandCursor();
    SetToolTip(m_address);
}

void LinkLabel::setAddress(const wxString& address)
{
    m_address = address;
    if (GetHandle() != nullptr) {
        resizeToText();
        SetToolTip(m_address);
    }
}

void LinkLabel::setPalette(const wxColour& normal, const wxColour& visited, const wxColour& hover)
{
    m_rgbNormal = normal;
    m_rgbVisited = visited;
    // The highlight colour is looked up once, at this call, so rgbHover() returns a real colour
    // and not the invalid one passed in.
    m_rgbHover = hover.IsOk() ? hover : wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    if (GetHandle() != nullptr)
        Refresh();
}

void LinkLabel::setFollowed(bool followed)
{
    m_followed = followed;
    if (GetHandle() != nullptr)
        Refresh();
}

void LinkLabel::setHandCursor(const wxCursor& cursor)
{
    m_handCursor = cursor;
    if (!m_handCursor.IsOk())
        loadHandCursor();
}

void LinkLabel::setUnderlined(bool underlined)
{
    m_underlined = underlined;
    if (GetHandle() != nullptr) {
        wxFont font = GetFont();
        font.SetUnderlined(m_underlined);
        m_linkFont = font;
        SetFont(m_linkFont);
        Refresh();
    }
}

// Turning fitting off leaves the label at its present size; the rectangle it had before fitting is
// not kept.
void LinkLabel::setFitToText(bool fit)
{
    m_fitToText = fit;
    if (GetHandle() != nullptr)
        resizeToText();
}

wxColour LinkLabel::currentColour() const
{
    return chooseLinkColour(m_hot, m_followed, m_rgbNormal, m_rgbVisited, m_rgbHover);
}

// Changes the shown text only: the address and tooltip stay, even where the address was taken from
// an earlier text, and the label is not fitted again.
void LinkLabel::SetLabel(const wxString& text)
{
    wxControl::SetLabel(text);
    Refresh();
}

wxSize LinkLabel::textExtent() const
{
    // What the paint handler draws, as wide as it comes out.
    return drawnTextExtent(*this, GetLabel(), m_linkFont.IsOk() ? m_linkFont : GetFont());
}

wxSize LinkLabel::DoGetBestClientSize() const
{
    return textExtent();
}

// Starts from the present rectangle, so the edge or centre that m_alignment names stays put. A
// second call with the same text asks for the same rectangle again, as a leftover pixel halves to
// zero.
void LinkLabel::resizeToText()
{
    if (GetHandle() == nullptr || !m_fitToText)
        return;
    const wxRect window = GetRect();  // already in the parent's client coordinates
    const wxSize text = textExtent();
    const LinkRect fitted = fitRectToText({window.GetLeft(), window.GetTop(), window.GetLeft() + window.GetWidth(),
                                           window.GetTop() + window.GetHeight()},
                                          text.GetWidth(), text.GetHeight(), m_alignment);
    // A coordinate of -1 is a real position here, as when centring a wide text moves the label
    // past the parent's left border; without the flag wxWidgets would read it as a default.
    SetSize(fitted.left, fitted.top, fitted.right - fitted.left, fitted.bottom - fitted.top,
            wxSIZE_ALLOW_MINUS_ONE);
}

void LinkLabel::loadHandCursor()
{
    if (m_handCursor.IsOk()) {
        SetCursor(m_handCursor);
        return;
    }
#ifdef __WXMSW__
    // The help viewer's hand, copied so that the label owns it; without it the label
    // leaves the cursor alone.
    wchar_t directory[260] = {};
    if (GetWindowsDirectoryW(directory, 260) != 0) {
        std::wstring path = directory;
        path += L"\\winhlp32.exe";
        if (HMODULE module = LoadLibraryW(path.c_str())) {
            if (HCURSOR cursor = LoadCursorW(module, MAKEINTRESOURCEW(106))) {
                if (HCURSOR copy = static_cast<HCURSOR>(CopyIcon(cursor)))
                    m_handCursor.SetHCURSOR(reinterpret_cast<WXHCURSOR>(copy));  // wx has its own handle type
            }
            // The handle from LoadCursorW belongs to the module, so the copy has to be made before
            // this call.
            FreeLibrary(module);
        }
    }
#else
    m_handCursor = wxCursor(wxCURSOR_HAND);
#endif
    if (m_handCursor.IsOk())
        SetCursor(m_handCursor);
}

void LinkLabel::redraw(bool now)
{
    Refresh();
    if (now)
        Update();
}

void LinkLabel::onPaint(wxPaintEvent&)
{
    // On Windows this object is what validates the window; without it paint events would keep
    // coming.
    wxPaintDC dc(this);
    dc.SetFont(m_linkFont.IsOk() ? m_linkFont : GetFont());
    dc.SetTextForeground(currentColour());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxSize client = GetClientSize();
    const wxSize text = textExtent();
    int x = 0;
    // Matters when the label is larger than its text: 60 wide text in a client area 100 wide
    // starts at 20 centred and at 40 right-aligned. Centring wins if both bits are set, as in
    // fitRectToText().
    if (m_alignment & kLinkCenter)
        x = (client.GetWidth() - text.GetWidth()) / 2;
    else if (m_alignment & kLinkRight)
        x = client.GetWidth() - text.GetWidth();
    const int y = (m_alignment & kLinkCenterImage) ? (client.GetHeight() - text.GetHeight()) / 2 : 0;
    dc.DrawText(GetLabel(), x, y);
}

void LinkLabel::onMouseMove(wxMouseEvent& event)
{
    event.Skip();
    // While the label holds the capture, moves outside its client area arrive here too, and the
    // first of them ends the hover.
    if (m_hot) {
        if (!GetClientRect().Contains(event.GetPosition())) {
            m_hot = false;
            if (HasCapture())
                ReleaseMouse();
            redraw(true);
        }
        return;
    }
    // Any move that reaches the label while it is not hot makes it hot, even one
    // outside it that arrives through a capture kept over a click.
    m_hot = true;
    redraw(true);
    // A click clears m_hot but keeps the capture, so the next move can find it still held. Each
    // CaptureMouse() needs its own ReleaseMouse(), and the leaving path releases once.
    if (!HasCapture())
        CaptureMouse();
}

void LinkLabel::onLeftDown(wxMouseEvent& event)
{
    if (!GetClientRect().Contains(event.GetPosition())) {
        // A press outside the label reaches it only through the capture; it is no
        // click on the link, and the mouse has left.
        m_hot = false;
        if (HasCapture())
            ReleaseMouse();
        redraw(true);
        return;
    }
    onLinkClicked();
}

// wxWidgets expects a window that captures the mouse to handle this event. The capture is already
// gone, so nothing is released, and the repaint can wait for the next paint event.
void LinkLabel::onCaptureLost(wxMouseCaptureLostEvent&)
{
    // Without the capture the label cannot see the mouse leave.
    m_hot = false;
    redraw(false);
}

void LinkLabel::onLinkClicked()
{
    // Only the flag: the capture stays, and nothing is redrawn here.
    m_hot = false;
    AddressLauncher& launcher =
        (g_hooks != nullptr && g_hooks->launcher != nullptr) ? *g_hooks->launcher : systemLauncher();
    // The address goes on as UTF-8 bytes, which openAddress() percent-encodes where needed: "é"
    // becomes "%C3%A9".
    const int result = openAddress(m_address.ToStdString(wxConvUTF8), launcher);
    // Set from each result, so a failed click also clears the mark of an earlier success.
    m_followed = openSucceeded(result);
    if (m_followed) {
        // The flag is set already; the call is for its repaint, which also takes the hover colour
        // off.
        setFollowed(true);
        return;
    }
    if (g_hooks != nullptr && g_hooks->beep) {
        g_hooks->beep();
    } else {
#ifdef __WXMSW__
        ::MessageBeep(MB_ICONWARNING);
#else
        wxBell();
#endif
    }
    showOpenError(result);
}

// For code 2 the message is "Unable to open hyperlink:", an empty line and "The specified file was
// not found."; a code outside the table is shown by its number.
void LinkLabel::showOpenError(int code)
{
    const wxString message = wxString::FromUTF8(openErrorMessage(code));
    const wxString caption = applicationName();
    wxWindow* parent = wxGetTopLevelParent(this);
    if (g_hooks != nullptr && g_hooks->messageBox)
        g_hooks->messageBox(message, caption, parent);
    else
        wxMessageBox(message, caption, wxOK | wxICON_WARNING, parent);
}

}  // namespace quorvel::ui
