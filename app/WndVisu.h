// What the shell uses of the visualisation window under the task pane:
// its type (-1 closed), full-screen state and closing. The visualisation
// module derives its window from this class.
#pragma once

#include "platform/ui/Wnd.h"

#include <functional>

class CDSLibHttpRadio2;

class CWndVisu : public CWnd {
public:
    using SourceCallback = std::function<CDSLibHttpRadio2*()>;

    // The window as a child of the parent, fed by the callback.
    virtual BOOL Create(CWnd* parent, const RECT& rect, UINT id, SourceCallback source) = 0;
    // The visualisation type ("LastVisualization"), -1 when closed.
    virtual int GetVisualizationType() const = 0;
    virtual void LoadVisualization() = 0;
    virtual bool IsFullScreen() const = 0;
    // Stops the visualisation and waits for it.
    virtual void Close() = 0;
    // Something may have begun to play: the feeding timer, which rests
    // while there is no source and the picture has settled, runs again
    // when the callback now gives a source.
    virtual void Wake() = 0;
};
