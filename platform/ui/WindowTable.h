// The records behind the window handles, shared by the units that keep
// windows (creation and messages, placement, timers). Not for code outside
// the window layer.
#pragma once

#include "platform/ui/Window.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

namespace ui {

struct WindowTimer {
    UINT_PTR id;
    UINT elapse;
    DWORD due;
    TIMERPROC proc;
};

struct WindowRecord {
    HWND hwnd = nullptr;
    std::string className;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT id = 0;
    HWND parent = nullptr;
    bool messageOnly = false;
    std::vector<HWND> children; // z-order, topmost first
    RECT rect{};                // parent client coordinates; screen for top-level
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    HFONT font = nullptr;
    std::unique_ptr<WindowPeer> peer;
    std::vector<WindowTimer> timers;
    HDC paintDc = nullptr;
    bool paintErase = false;
    bool destroying = false;
    bool paintsItself = false;
};

struct WindowTable {
    std::recursive_mutex mutex;
    std::map<HWND, std::unique_ptr<WindowRecord>> windows;
    std::map<std::string, WNDPROC, bool (*)(const std::string&, const std::string&)> classes{
        [](const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) < 0; }};
    UINT_PTR nextHandle = 0x10000;
    WindowPeerFactory peerFactory = nullptr;
    TimerScheduleHandler timerSchedule = nullptr;
};


// Every window of the process, and the window classes.
WindowTable& Windows();
// The window's record, or null for a handle that names none.
WindowRecord* FindWindowRecord(HWND hwnd);

} // namespace ui
