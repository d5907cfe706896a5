#include "vrx/controls/VRXFileDragSource.h"

#include "platform/ui/UriList.h"
#include "vrx/controls/VRXFileDropTarget.h"

COleDataSource CVRXFileDragSource::MakeData(const std::vector<std::string>& paths, const BYTE* extra,
                                            DWORD extraLength)
{
    COleDataSource data;
    std::string list = ui::EncodeUriList(paths);
    data.CacheData(CF_HDROP, std::vector<BYTE>(list.begin(), list.end()));
    if (extra && extraLength > 0) {
        if (m_cfExtraData == 0)
            m_cfExtraData = RegisterClipboardFormat(kVRXFileDragDropExtraData);
        std::vector<BYTE> block(4 + extraLength);
        for (int i = 0; i < 4; ++i)
            block[i] = static_cast<BYTE>(extraLength >> (8 * i));
        std::copy(extra, extra + extraLength, block.begin() + 4);
        data.CacheData(m_cfExtraData, std::move(block));
    }
    return data;
}

DROPEFFECT CVRXFileDragSource::DragFiles(const std::vector<std::string>& paths, CWnd* source, DROPEFFECT allowed)
{
    if (paths.empty() || !source)
        return DROPEFFECT_NONE;
    return MakeData(paths, nullptr, 0).DoDragDrop(allowed, source->GetSafeHwnd());
}
