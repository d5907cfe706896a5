/*
 * Judges at drag entry what a drag carries and answers the rest of the drag from that result.
 * Entry fills m_Names and the extra bytes; moves and the drop look only at m_Names, where an empty
 * list means refusal. A drop posts pointers to this target and its window, so both must still
 * exist when the host handles the message, and the host must take the names before another drag
 * entry replaces them.
 */
#include "vrx/controls/VRXFileDropTarget.h"

#include "platform/ui/UriList.h"
#include "vrx/VRXFileTool.h"

CVRXFileDropTarget::CVRXFileDropTarget(CWnd* dropWindow, CWnd* notifyWindow, UINT messageId)
    : m_pDropWnd(dropWindow), m_pNotifyWnd(notifyWindow), m_uiMessageId(messageId)
{
    Register(dropWindow);
}

// One path that is neither a folder nor a file refuses the whole drag.
void CVRXFileDropTarget::CollectNames(const COleDataObject& data)
{
    const std::vector<BYTE>* list = data.GetData(CF_HDROP);
    if (!list)
        return;
    for (const std::string& dropped : ui::DecodeUriList(std::string(list->begin(), list->end()))) {
        std::string path = dropped;
        // An empty answer keeps the dropped path; otherwise the checks and the filter below see
        // the link's target, not the link.
        std::string target = path.empty() ? std::string() : ResolveShortcut(path);
        if (!target.empty())
            path = target;
        if (IsDirectory(path)) {
            m_Names.push_back(path);
        } else if (!IsFile(path)) {
            // Names collected so far go too, which makes EffectFor refuse the drag. A file the
            // filter turns down is merely left out, and the others stay.
            m_Names.clear();
            return;
        } else if (!m_pfnFilter || m_pfnFilter(m_pUserData, path)) {
            m_Names.push_back(path);
        }
    }
}

// The length is believed only as far as the block reaches.
void CVRXFileDropTarget::ReadExtraData(const COleDataObject& data)
{
    m_ExtraData.clear();
    m_bHasExtraData = false;
    const std::vector<BYTE>* block = data.GetData(m_cfExtraData);
    if (!block || block->size() < 4)
        return;
    size_t length = size_t((*block)[0]) | size_t((*block)[1]) << 8 | size_t((*block)[2]) << 16 |
                    size_t((*block)[3]) << 24;
    // A block of 10 bytes that announces 100 yields 6; the size check above keeps this subtraction
    // from wrapping.
    length = std::min(length, block->size() - 4);
    m_ExtraData.assign(block->begin() + 4, block->begin() + 4 + static_cast<std::ptrdiff_t>(length));
    m_bHasExtraData = true;
}

DROPEFFECT CVRXFileDropTarget::EffectFor(DWORD keyState) const
{
    if (m_Names.empty())
        return DROPEFFECT_NONE;
    return (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

DROPEFFECT CVRXFileDropTarget::OnDragEnter(CWnd*, COleDataObject* data, DWORD keyState, POINT)
{
    m_Names.clear();
    if (m_pNotifyWnd && m_uiMessageId && data) {
        CollectNames(*data);
        if (m_cfExtraData == 0)
            m_cfExtraData = RegisterClipboardFormat(kVRXFileDragDropExtraData);
        if (m_cfExtraData == 0)
            return DROPEFFECT_NONE;
        ReadExtraData(*data);
    }
    return EffectFor(keyState);
}

DROPEFFECT CVRXFileDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD keyState, POINT)
{
    return EffectFor(keyState);
}

BOOL CVRXFileDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT effect, POINT)
{
    // Reset first, so that a refused drop does not leave the effect of an earlier one behind.
    m_DropEffect = DROPEFFECT_NONE;
    if (m_Names.empty())
        return FALSE;
    if (m_uiMessageId) {
        m_DropEffect = effect;
        m_pNotifyWnd->PostMessage(m_uiMessageId, reinterpret_cast<WPARAM>(this),
                                  reinterpret_cast<LPARAM>(m_pDropWnd));
    }
    return TRUE;
}
