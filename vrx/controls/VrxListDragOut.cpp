/*
 * Carries a drag from Begin, which captures the mouse for the owner and shows the picture, through
 * OnMessage, which the owner must feed with its messages, to End. A non-null owner handle marks
 * the drag as on. Release, Esc, lost capture and destruction all finish in End, which does nothing
 * when no drag is on.
 */
#include "vrx/controls/VrxListDragOut.h"

#include "platform/ui/Input.h"
#include "platform/ui/ListViewMessages.h"
#include "platform/ui/Window.h"
#include "vrx/controls/VRXTimelineResources.h"
#include "vrx/controls/VrxListDragImage.h"

#include <utility>

CVrxListDragOut::~CVrxListDragOut()
{
    End();
}

void CVrxListDragOut::Begin(CWnd& owner, CWnd& list, POINT listPoint)
{
    if (IsDragging() || !list.SendMessage(LVM_GETSELECTEDCOUNT))
        return;
    if (!m_outsideCursor) {
        RegisterTimelineResources();
        m_outsideCursor = LoadCursorResource(IDC_TIMELINE_DELETE_CURSOR);
    }
    POINT topLeft{0, 0};
    m_image = CreateListDragImage(list, &topLeft);
    m_owner = owner.m_hWnd;
    m_list = list.m_hWnd;
    ::SetCapture(m_owner);
    // There is no picture when the selected rows are all scrolled out of view; the drag then runs
    // with the cursor alone.
    if (m_image) {
        // The hot spot is the pointer's offset inside the picture: a drag begun at (50, 70) with
        // the picture's corner at (10, 60) gives (40, 10).
        ImageList_BeginDrag(m_image, 0, listPoint.x - topLeft.x, listPoint.y - topLeft.y);
        POINT screen = listPoint;
        list.ClientToScreen(&screen);
        // Without a window the drag image takes screen coordinates, hence the conversion above.
        ImageList_DragEnter(nullptr, screen.x, screen.y);
    }
}

bool CVrxListDragOut::IsEscape(UINT message, WPARAM wParam, LPARAM lParam, HWND list)
{
    // Esc comes as a plain key message, or as the list's key notification when the list has the
    // focus.
    if (message == WM_KEYDOWN)
        return wParam == VK_ESCAPE;
    // The cast alone reads nothing; header is followed only once the message is known to be
    // WM_NOTIFY.
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    return message == WM_NOTIFY && header && header->hwndFrom == list && header->code == LVN_KEYDOWN &&
           reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey == VK_ESCAPE;
}

bool CVrxListDragOut::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& droppedOutside)
{
    droppedOutside = false;
    if (!IsDragging())
        return false;
    switch (message) {
    case WM_MOUSEMOVE:
        Follow(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return true;
    case WM_LBUTTONUP:
        // Asked before End, which clears the list handle: afterwards every release would count as
        // outside.
        droppedOutside = !IsOverList(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        End();
        return true;
    case WM_CAPTURECHANGED:
        // lParam is the window gaining the capture; the owner taking it again is no loss.
        if (reinterpret_cast<HWND>(lParam) == m_owner)
            return false;
        End();
        return true;
    }
    if (!IsEscape(message, wParam, lParam, m_list))
        return false;
    End();
    return true;
}

void CVrxListDragOut::Follow(POINT ownerClient)
{
    POINT screen = ownerClient;
    ::ClientToScreen(m_owner, &screen);
    ImageList_DragMove(screen.x, screen.y);
    SetWindowCursor(m_owner, IsOverList(ownerClient) ? nullptr : m_outsideCursor);
}

bool CVrxListDragOut::IsOverList(POINT ownerClient) const
{
    RECT list;
    if (!::IsWindow(m_list) || !::GetWindowRect(m_list, &list))
        return false;
    POINT screen = ownerClient;
    ::ClientToScreen(m_owner, &screen);
    return PtInRect(&list, screen);
}

// The drag is over before the capture goes, so the owner's own release
// does not come back as a lost capture.
void CVrxListDragOut::End()
{
    HWND owner = std::exchange(m_owner, nullptr);
    if (!owner)
        return;
    m_list = nullptr;
    ImageList_DragLeave(nullptr);
    ImageList_EndDrag();
    if (m_image)
        ImageList_Destroy(std::exchange(m_image, nullptr));
    // The owner's window may be gone by now, and a capture that another window has taken is left
    // to it.
    if (::IsWindow(owner)) {
        SetWindowCursor(owner, nullptr);
        if (::GetCapture() == owner)
            ::ReleaseCapture();
    }
}
