// Files dropped onto the media player control: any file with an extension
// (or one of the control's accepted extensions when it names some) and
// folders; drags that carry the program's own drag data (from its lists)
// are refused. A drop posts WM_USER to the control.
#pragma once

#include "vrx/controls/VRXFileDropTarget.h"

#include <string>

class CDSGMediaPlayerFileDropTarget : public CVRXFileDropTarget {
public:
    // acceptedExtensions: the control's text of accepted extensions (kept
    // by reference; empty accepts every extension).
    CDSGMediaPlayerFileDropTarget(CWnd* control, const std::string& acceptedExtensions);

    DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, POINT point) override;
    // Whether a file of that path is taken.
    bool Accepts(const std::string& path) const;

    CWnd* m_pControl;

private:
    static bool Filter(void* self, const std::string& path);

    const std::string& m_accepted;
};
