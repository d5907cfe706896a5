/*
 * Packs file paths, and optionally some private bytes, into a data source and runs a drag with it
 * from a given window. A drag of a list view's selection first turns the rows into paths, then
 * takes the same route as a drag of ready paths: build the data, add a picture if the source is a
 * list view, run the drag and return its effect. CVRXFileDropTarget reads the byte layouts written
 * here, so the two must change together.
 */
#include "vrx/controls/VRXFileDragSource.h"

#include "platform/ui/ImageList.h"
#include "platform/ui/UriList.h"
#include "vrx/controls/VRXFileDropTarget.h"
#include "vrx/controls/VrxListDragImage.h"

#include <strings.h>

namespace {

bool isListView(HWND hwnd)
{
    return hwnd && ::strcasecmp(GetWindowClass(hwnd).c_str(), "SysListView32") == 0;
}

std::string cellText(HWND list, int row, int column)
{
    // The zeroed buffer gives an empty string if the list writes nothing; a text longer than 1023
    // bytes is cut to leave room for the terminator.
    char text[1024] = {};
    LVITEMA item{LVIF_TEXT, row, column, 0, 0, text, static_cast<int>(sizeof text)};
    ::SendMessage(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

// The picture of the list's selected rows in view, the pointer at point
// (the list's client coordinates).
void takeListPicture(COleDataSource& data, CWnd& list, POINT point)
{
    HIMAGELIST image = CreateListDragImage(list, nullptr);
    // Without a picture the data stays as it is and the drag still runs.
    if (!image)
        return;
    data.SetDragImage(ImageList_GetImage(image, 0), point);
    ImageList_Destroy(image);
}

} // namespace

COleDataSource CVRXFileDragSource::MakeData(const std::vector<std::string>& paths, const BYTE* extra,
                                            DWORD extraLength)
{
    COleDataSource data;
    std::string list = ui::EncodeUriList(paths);
    data.CacheData(CF_HDROP, std::vector<BYTE>(list.begin(), list.end()));
    if (extra && extraLength > 0) {
        if (m_cfExtraData == 0)
            m_cfExtraData = RegisterClipboardFormat(kVRXFileDragDropExtraData);
        // A length of 300 is stored as 2C 01 00 00 and makes a block of 304 bytes; the shifts keep
        // that order whatever the machine's own byte order.
        std::vector<BYTE> block(4 + extraLength);
        for (int i = 0; i < 4; ++i)
            block[i] = static_cast<BYTE>(extraLength >> (8 * i));
        std::copy(extra, extra + extraLength, block.begin() + 4);
        data.CacheData(m_cfExtraData, std::move(block));
    }
    return data;
}

DROPEFFECT CVRXFileDragSource::DragFiles(const std::vector<std::string>& paths, CWnd* source, const POINT* point,
                                         DROPEFFECT allowed, const BYTE* extra, DWORD extraLength)
{
    if (paths.empty() || !source)
        return DROPEFFECT_NONE;
    COleDataSource data = MakeData(paths, extra, extraLength);
    if (isListView(source->GetSafeHwnd()))
        takeListPicture(data, *source, point ? *point : POINT{0, 0});
    return data.DoDragDrop(allowed, source->GetSafeHwnd());
}

DROPEFFECT CVRXFileDragSource::DragListSelection(const NMLISTVIEW& notification, const std::string& folder,
                                                 int column, DROPEFFECT allowed, const BYTE* extra,
                                                 DWORD extraLength)
{
    HWND list = notification.hdr.hwndFrom;
    if (!isListView(list))
        return DROPEFFECT_NONE;
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    std::vector<std::string> paths;
    int first = -1;
    // Starting from -1 finds the first selected row; each answer seeds the next search until -1
    // ends the loop.
    for (int row = -1; (row = static_cast<int>(::SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row),
                                                             LVNI_SELECTED))) >= 0;) {
        if (first < 0)
            first = row;
        paths.push_back(prefix + cellText(list, row, column));
    }
    if (paths.empty())
        return DROPEFFECT_NONE;
    // LVM_GETITEMRECT reads the wanted kind of rectangle from the left field, then overwrites the
    // structure with the result.
    RECT rect{LVIR_BOUNDS, 0, 0, 0};
    ::SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(first), reinterpret_cast<LPARAM>(&rect));
    // A drag begun at (40, 70) with the first row's corner at (2, 50) holds the picture at (38,
    // 20).
    POINT point{notification.ptAction.x - rect.left, notification.ptAction.y - rect.top};
    return DragFiles(paths, CWnd::FromHandle(list), &point, allowed, extra, extraLength);
}
