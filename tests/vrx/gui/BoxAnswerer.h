// Answers the framework's message boxes with their first button (a real
// click) and keeps their texts, for tests whose action raises a modal box:
// BoxAnswerer the next box, EveryBoxAnswerer each box that comes, once.
#pragma once

#include "vrx/VrxMessageBox.h"
#include "vrx/gui/GuiActions.h"

#include <wx/timer.h>
#include <wx/toplevel.h>

#include <string>
#include <vector>

// The text of a framework box on show, or null.
inline HWND ShownBoxText(wxWindow* top)
{
    HWND box = WindowOfWidget(top);
    return box && top->IsShownOnScreen() ? ::GetDlgItem(box, IDC_VRXMB_TEXT) : nullptr;
}

inline void ClickFirstButtonOf(HWND text)
{
    clickOn(::GetDlgItem(::GetParent(text), IDC_VRXMB_BUTTON1));
}

// The first window on show that holds the control, or null.
inline HWND ShownWindowWith(int control)
{
    for (wxWindow* top : wxTopLevelWindows) {
        HWND window = WindowOfWidget(top);
        if (window && top->IsShownOnScreen() && ::GetDlgItem(window, control))
            return window;
    }
    return nullptr;
}

class BoxAnswerer : public wxTimer {
public:
    BoxAnswerer() { Start(50); }
    void Notify() override
    {
        HWND box = ShownWindowWith(IDC_VRXMB_TEXT);
        if (!box)
            return;
        Stop();
        HWND label = ::GetDlgItem(box, IDC_VRXMB_TEXT);
        text = GetWindowTextString(label);
        ClickFirstButtonOf(label);
    }
    std::string text;
};

// Each box is told by its text, cleared once the box is answered.
class EveryBoxAnswerer : public wxTimer {
public:
    EveryBoxAnswerer() { Start(50); }
    void Notify() override
    {
        for (wxWindow* top : wxTopLevelWindows) {
            HWND label = ShownBoxText(top);
            const std::string text = label ? GetWindowTextString(label) : std::string();
            if (text.empty())
                continue;
            texts.push_back(text);
            ::SetWindowText(label, "");
            ClickFirstButtonOf(label);
        }
    }
    bool AnyShown() const
    {
        for (wxWindow* top : wxTopLevelWindows)
            if (ShownBoxText(top))
                return true;
        return false;
    }
    std::vector<std::string> texts;
};
