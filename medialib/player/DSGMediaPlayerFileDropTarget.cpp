/*
 * Decides which dropped files the control takes and refuses drags that carry extra data. The
 * constructor installs the static Filter with the object itself as its data, and Filter hands each
 * path on to Accepts, which judges it by its lower-cased extension. The list of extensions is a
 * reference, so the string must outlive this object and later changes to it take effect.
 */
#include "medialib/player/DSGMediaPlayerFileDropTarget.h"

#include <algorithm>
#include <cctype>

namespace {

// From the last dot of the file name, lower case; empty without one.
std::string ExtensionOf(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "/a.b/file" gives an empty extension, which
    // Accepts refuses even when the list is empty.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

} // namespace

CDSGMediaPlayerFileDropTarget::CDSGMediaPlayerFileDropTarget(CWnd* control, const std::string& acceptedExtensions)
    : CVRXFileDropTarget(control, control, WM_USER), m_pControl(control), m_accepted(acceptedExtensions)
{
    m_pfnFilter = &CDSGMediaPlayerFileDropTarget::Filter;
    m_pUserData = this;
}

bool CDSGMediaPlayerFileDropTarget::Filter(void* self, const std::string& path)
{
    return static_cast<CDSGMediaPlayerFileDropTarget*>(self)->Accepts(path);
}

bool CDSGMediaPlayerFileDropTarget::Accepts(const std::string& path) const
{
    std::string extension = ExtensionOf(path);
    if (extension.empty())
        return false;
    // The extension is looked for as a substring in lower case, dot included, so the list must be
    // written in lower case too.
    return m_accepted.empty() || m_accepted.find(extension) != std::string::npos;
}

DROPEFFECT CDSGMediaPlayerFileDropTarget::OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState,
                                                      POINT point)
{
    DROPEFFECT effect = CVRXFileDropTarget::OnDragEnter(window, data, keyState, point);
    if (m_bHasExtraData) {
        m_Names.clear();
        return DROPEFFECT_NONE;
    }
    return effect;
}
