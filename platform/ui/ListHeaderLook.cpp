/*
 * Paints a report list's column headers with a painter the program supplies, and leaves them to
 * the toolkit while that look is off. Two global pointers hold the look; each header gets an
 * object that listens to its mouse events, works out the column under the pointer and asks for a
 * repaint when that changes. Painting reads the pointers, column widths and scroll position
 * afresh, and draws each column's text over what the painter drew.
 */
#include "platform/ui/ListHeaderLook.h"

#include "platform/ui/SysColors.h"
#include "platform/ui/WxDc.h"

#include <wx/dcclient.h>
#include <wx/listctrl.h>

#include <atomic>

namespace {

std::atomic<ListHeaderActive> g_active{nullptr};
std::atomic<ListHeaderPaint> g_paint{nullptr};

constexpr int kTextMargin = 6;

// The header's columns and which of them the mouse is on.
class HeaderLook {
public:
    // The handlers bound here keep this object's address, so it must live as long as the header:
    // it is made with new and deletes itself when the header is destroyed.
    HeaderLook(wxListCtrl* list, wxWindow* header) : m_list(list), m_header(header)
    {
        header->Bind(wxEVT_PAINT, &HeaderLook::OnPaint, this);
        header->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { Track(e, m_pressed); });
        header->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { Track(e, ColumnAt(e.GetX())); });
        header->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { Track(e, -1); });
        header->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
            // The pressed column is kept, so coming back with the button still down shows it
            // pressed again.
            m_hot = -1;
            m_header->Refresh();
            e.Skip();
        });
        header->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
            e.Skip();
            // Destroy events of child windows travel up to their parents; only the header's own
            // may end this object.
            if (e.GetEventObject() == m_header)
                delete this;
        });
    }

private:
    // The columns' left edge: the list's horizontal scrolling moves it.
    int Origin() const
    {
        wxRect item;
        return m_list->GetItemCount() > 0 && m_list->GetItemRect(0, item) ? item.x : 0;
    }
    int ColumnAt(int x) const
    {
        int left = Origin();
        // With an origin of -20 and widths 100 and 50 the right edges are 80 and 130: x = 85 gives
        // column 1, x = 130 lies past the last and gives -1.
        for (int i = 0; i < m_list->GetColumnCount(); ++i) {
            left += m_list->GetColumnWidth(i);
            if (x < left)
                return i;
        }
        return -1;
    }
    void Track(wxMouseEvent& e, int pressed)
    {
        e.Skip(); // the toolkit sizes columns and tells of clicks
        int hot = ColumnAt(e.GetX());
        if (hot == m_hot && pressed == m_pressed)
            return;
        m_hot = hot;
        m_pressed = pressed;
        m_header->Refresh();
    }
    void OnPaint(wxPaintEvent& e)
    {
        ListHeaderActive active = g_active.load();
        ListHeaderPaint paint = g_paint.load();
        if (!active || !paint || !active())
            return e.Skip();
        wxPaintDC dc(m_header);
        HDC__ hdc{&dc, {0, 0}};
        dc.SetFont(m_header->GetFont());
        dc.SetTextForeground(WxColour(GetSysColor(COLOR_BTNTEXT)));
        wxSize size = m_header->GetClientSize();
        int x = Origin();
        for (int i = 0; i < m_list->GetColumnCount(); ++i) {
            int width = m_list->GetColumnWidth(i);
            RECT r{x, 0, x + width, size.y};
            paint(&hdc, r, i == m_pressed && i == m_hot, i == m_hot);
            wxListItem column;
            column.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_FORMAT);
            m_list->GetColumn(i, column);
            DrawText(dc, column, wxRect(x + kTextMargin, 0, width - 2 * kTextMargin, size.y));
            x += width;
        }
        if (x < size.x)
            paint(&hdc, RECT{x, 0, size.x, size.y}, false, false);
    }
    static void DrawText(wxDC& dc, const wxListItem& column, const wxRect& r)
    {
        // A column of 12 pixels or less has no room left between its two margins.
        if (r.width <= 0)
            return;
        int align = column.GetAlign() == wxLIST_FORMAT_RIGHT    ? wxALIGN_RIGHT
                    : column.GetAlign() == wxLIST_FORMAT_CENTRE ? wxALIGN_CENTRE_HORIZONTAL
                                                                : wxALIGN_LEFT;
        wxString text = wxControl::Ellipsize(column.GetText(), dc, wxELLIPSIZE_END, r.width);
        wxDCClipper clip(dc, r);
        dc.DrawLabel(text, r, align | wxALIGN_CENTRE_VERTICAL);
    }

    wxListCtrl* m_list;
    wxWindow* m_header;
    int m_hot = -1;
    int m_pressed = -1;
};

} // namespace

void SetListHeaderLook(ListHeaderActive active, ListHeaderPaint paint)
{
    // Nothing is refreshed here: headers already on screen take the new look at their next paint.
    g_active = active;
    g_paint = paint;
}

void UseListHeaderLook(wxListCtrl* list)
{
    if (auto* header = reinterpret_cast<wxWindow*>(list->m_headerWin))
        new HeaderLook(list, header);
}
