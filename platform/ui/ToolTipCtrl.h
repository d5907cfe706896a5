// Tooltips of a window's controls: one tool per control window, its text
// given or asked of the control's parent (TTN_GETDISPINFO) when added.
#pragma once

#include "platform/ui/Window.h"

#include <map>
#include <string>

constexpr UINT TTN_GETDISPINFOA = static_cast<UINT>(-520);
constexpr int TTDT_AUTOPOP = 2;
inline char* const LPSTR_TEXTCALLBACK = reinterpret_cast<char*>(static_cast<LONG_PTR>(-1));

struct NMTTDISPINFOA {
    NMHDR hdr;
    const char* lpszText;
    char szText[80];
    UINT uFlags;
};

class CToolTipCtrl {
public:
    BOOL Create(HWND owner);
    void Activate(BOOL activate);
    void SetDelayTime(int which, int ms);
    void SetMaxTipWidth(int width);
    // A tool over the whole window; LPSTR_TEXTCALLBACK asks its parent.
    BOOL AddTool(HWND tool, const char* text);
    std::string GetToolText(HWND tool) const;
    // A mouse message relayed for a tool (msg.hwnd) while the mouse is over
    // one of the tool's own child windows: the tool's tip shows there too.
    // False when msg.hwnd is no tool.
    BOOL RelayEvent(const MSG& msg, HWND over);
    bool IsWindow() const { return m_owner != nullptr; }

private:
    void Apply(HWND tool);
    void Apply(HWND window, const std::string& tip);
    HWND m_owner = nullptr;
    bool m_active = false;
    int m_autoPop = 5000;
    int m_maxWidth = -1;
    std::map<HWND, std::string> m_tools;
};
