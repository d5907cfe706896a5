// The drop target a window registers to accept files: it collects the
// dropped paths (links resolved, folders accepted, files through an
// optional filter), offers copy with Ctrl and move without, and hands a
// drop to its host by posting the host's message (wParam the target,
// lParam the drop window).
#pragma once

#include "platform/ui/DragDrop.h"

#include <string>
#include <vector>

// The private format that lets a drag of the program carry extra bytes with
// its files: a 32-bit little-endian length, then the bytes.
constexpr const char* kVRXFileDragDropExtraData = "VRXFileDragDropExtraData";

// True to accept the file (folders are not asked).
using VRXFileDropFilter = bool (*)(void* userData, const std::string& path);

class CVRXFileDropTarget : public COleDropTarget {
public:
    // Registers the drop window; drops are refused while the notify window
    // or the message id is unset.
    CVRXFileDropTarget(CWnd* dropWindow, CWnd* notifyWindow, UINT messageId);

    DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, POINT point) override;
    DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, POINT point) override;
    BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, POINT point) override;

    // The paths accepted at the last drag entry.
    std::vector<std::string> m_Names;
    // The private format's bytes of the last drag entry (none: empty and
    // m_bHasExtraData false).
    std::vector<BYTE> m_ExtraData;
    bool m_bHasExtraData = false;
    // The effect of the last completed drop, 0 otherwise.
    DROPEFFECT m_DropEffect = DROPEFFECT_NONE;
    CWnd* m_pDropWnd;
    CWnd* m_pNotifyWnd;
    UINT m_uiMessageId;
    VRXFileDropFilter m_pfnFilter = nullptr;
    void* m_pUserData = nullptr;
    CLIPFORMAT m_cfExtraData = 0;

private:
    void CollectNames(const COleDataObject& data);
    void ReadExtraData(const COleDataObject& data);
    DROPEFFECT EffectFor(DWORD keyState) const;
};
