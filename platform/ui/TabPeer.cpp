/*
 * Runs a tab control on a wxNotebook: window messages come in through ControlMessage, and page
 * changes go out to the parent as WM_NOTIFY with TCN_SELCHANGE. A message outside the switch
 * leaves handled false with result 0.
 */
#include "platform/ui/WxPeer.h"

#include "platform/ui/WxText.h"

#include <wx/notebook.h>
#include <wx/stattext.h>

#include <algorithm>

namespace ui {

namespace {

// Tab controls: the tabs only; the program places the controls of a page
// over the tab control itself, so the pages are empty labels that cover
// nothing.
class TabPeer : public ControlPeer<wxNotebook> {
public:
    TabPeer(HWND hwnd, wxNotebook* n) : ControlPeer(hwnd, n)
    {
        n->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [hwnd](wxBookCtrlEvent& e) {
            // The header lives on the stack, so the parent may use the pointer only while it
            // answers.
            NMHDR header{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), TCN_SELCHANGE};
            if (HWND parent = GetParent(hwnd))
                SendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
            e.Skip();
        });
    }
    LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override
    {
        handled = true;
        switch (message) {
        case TCM_INSERTITEMA: {
            auto* item = reinterpret_cast<const TCITEMA*>(lParam);
            // An index past the end appends: with 3 pages, wParam 10 becomes 3, and 3 is returned.
            std::size_t at = std::min<std::size_t>(wParam, m_control->GetPageCount());
            const char* text = item && (item->mask & TCIF_TEXT) && item->pszText ? item->pszText : "";
            if (!m_control->InsertPage(at, new wxStaticText(m_control, wxID_ANY, ""), WxText(text)))
                return -1;
            return static_cast<LRESULT>(at);
        }
        case TCM_GETITEMCOUNT:
            return static_cast<LRESULT>(m_control->GetPageCount());
        case TCM_GETCURSEL:
            return m_control->GetSelection();
        case TCM_SETCURSEL:
            if (wParam >= m_control->GetPageCount())
                return -1;
            // ChangeSelection, unlike SetSelection, raises no page-changed event, so a tab set by
            // message does not come back as TCN_SELCHANGE.
            return m_control->ChangeSelection(wParam);
        }
        handled = false;
        return 0;
    }
};

} // namespace

std::unique_ptr<WxPeer> MakeTabPeer(HWND hwnd, wxNotebook* tabs)
{
    return std::make_unique<TabPeer>(hwnd, tabs);
}

} // namespace ui
