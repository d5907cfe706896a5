// The small icons of the desktop's file types in one image list, each type
// added when first met (the lists' stand-in for the system's small-icon
// list).
#pragma once

#include "platform/ui/ImageList.h"

#include <map>
#include <string>

class CVrxShellIcons {
public:
    CVrxShellIcons();
    ~CVrxShellIcons();
    CVrxShellIcons(const CVrxShellIcons&) = delete;
    CVrxShellIcons& operator=(const CVrxShellIcons&) = delete;

    // The index of the icon of the path's type; -1 when the desktop has none.
    int IconOf(const std::string& path, bool isFolder);
    HIMAGELIST Images() const { return m_images; }
    int GetCount() const { return ImageList_GetImageCount(m_images); }

private:
    HIMAGELIST m_images;
    std::map<std::string, int> m_byType;
};
