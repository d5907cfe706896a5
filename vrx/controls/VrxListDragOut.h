// Rows of a list view dragged out of it: the owner window holds the mouse,
// the image of the selected rows follows the pointer, the list's own
// cursor shows over the list and the timeline's delete cursor elsewhere. A
// release outside the list is a drop (the owner removes the rows); a
// release over the list, Esc or the capture taken away end the drag with
// nothing dropped.
#pragma once

#include "platform/ui/Cursor.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Wnd.h"

class CVrxListDragOut {
public:
    CVrxListDragOut() = default;
    ~CVrxListDragOut();
    CVrxListDragOut(const CVrxListDragOut&) = delete;
    CVrxListDragOut& operator=(const CVrxListDragOut&) = delete;

    // Starts the drag at the list's point (its client coordinates, where
    // the list began the drag); nothing when no row is selected or a drag
    // is on.
    void Begin(CWnd& owner, CWnd& list, POINT listPoint);
    // The owner's messages: true for those the drag takes; the owner
    // answers them with 1 (so a key it takes is kept from the window).
    // droppedOutside is set when the drag ended by a release outside the
    // list.
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& droppedOutside);
    bool IsDragging() const { return m_owner != nullptr; }

private:
    void Follow(POINT ownerClient);
    void End();
    bool IsOverList(POINT ownerClient) const;
    static bool IsEscape(UINT message, WPARAM wParam, LPARAM lParam, HWND list);

    HCURSOR m_outsideCursor = nullptr;
    HWND m_owner = nullptr;
    HWND m_list = nullptr;
    HIMAGELIST m_image = nullptr;
};
