// Windows of the program's own classes: painted and handled through
// messages. Included only by the units that put windows on screen through
// wxWidgets.
#pragma once

#include "platform/ui/WxPeer.h"

namespace ui {

class PaintedPeer : public WxPeer {
public:
    PaintedPeer(HWND hwnd, wxWindow* widget);
    void SetCapture(bool on) override;
};

} // namespace ui
