// Starts a drag of files from one of the program's windows: the paths as
// the desktop's file list. The data of a drag may carry extra bytes in the
// private format (vrx/controls/VRXFileDropTarget.h). The toolkit draws the
// drag icon.
#pragma once

#include "platform/ui/DragDrop.h"

#include <string>
#include <vector>

class CVRXFileDragSource {
public:
    // The data a drag of the paths offers.
    COleDataSource MakeData(const std::vector<std::string>& paths, const BYTE* extra, DWORD extraLength);
    // Runs the drag; the target's effect, 0 when cancelled or when no drag
    // could start (see COleDataSource::DoDragDrop).
    DROPEFFECT DragFiles(const std::vector<std::string>& paths, CWnd* source, DROPEFFECT allowed);

    CLIPFORMAT m_cfExtraData = 0;
};
