// Starts a drag of files from one of the program's windows: the paths as
// the desktop's file list. The data of a drag may carry extra bytes in the
// private format (vrx/controls/VRXFileDropTarget.h). A list view as the
// source lends the picture of its selected rows to the drag; other windows
// show the toolkit's drag icon.
#pragma once

#include "platform/ui/DragDrop.h"
#include "platform/ui/ListViewMessages.h"

#include <string>
#include <vector>

class CVRXFileDragSource {
public:
    // The data a drag of the paths offers.
    COleDataSource MakeData(const std::vector<std::string>& paths, const BYTE* extra, DWORD extraLength);
    // Runs the drag; the target's effect, 0 when cancelled or when no drag
    // could start (see COleDataSource::DoDragDrop). point: where the
    // pointer holds the source's picture (its top-left when null); extra:
    // the private bytes, none when null or extraLength is 0.
    DROPEFFECT DragFiles(const std::vector<std::string>& paths, CWnd* source, const POINT* point, DROPEFFECT allowed,
                         const BYTE* extra = nullptr, DWORD extraLength = 0);
    // A drag of the selected rows of the list view that sent the
    // notification, in row order: the folder (a separator added when it
    // has none at its end) followed by the row's text in the column. The
    // pointer holds the picture where the drag began from the first
    // selected row's top-left. 0 when the sender is no list view.
    DROPEFFECT DragListSelection(const NMLISTVIEW& notification, const std::string& folder, int column,
                                 DROPEFFECT allowed, const BYTE* extra = nullptr, DWORD extraLength = 0);

    CLIPFORMAT m_cfExtraData = 0;
};
