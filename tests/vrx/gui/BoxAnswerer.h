// Answers the framework's next message box with its first button (a real
// click) and keeps its text, for tests whose action raises a modal box.
#pragma once

#include "vrx/VrxMessageBox.h"
#include "vrx/gui/GuiActions.h"

#include <wx/timer.h>
#include <wx/toplevel.h>

#include <string>

class BoxAnswerer : public wxTimer {
public:
    BoxAnswerer() { Start(50); }
    void Notify() override
    {
        for (wxWindow* top : wxTopLevelWindows) {
            HWND box = WindowOfWidget(top);
            HWND label = box ? ::GetDlgItem(box, IDC_VRXMB_TEXT) : nullptr;
            if (!label || !top->IsShownOnScreen())
                continue;
            Stop();
            text = GetWindowTextString(label);
            clickOn(::GetDlgItem(box, IDC_VRXMB_BUTTON1));
            return;
        }
    }
    std::string text;
};
