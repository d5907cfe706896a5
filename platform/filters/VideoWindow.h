// The window a video renderer paints into: a child of the owner window
// (or a top-level window without WS_CHILD), or a borderless top-level
// window covering the screen in full-screen mode. Lives on the UI thread:
// the renderer hands it settings and frames, and every window call runs
// there. Mouse and key messages go on to the message drain.
#pragma once

#include "platform/ui/Window.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct VideoWindowSettings {
    HWND owner = nullptr;
    LONG style = 0;
    bool visible = false;
    std::string caption;
    RECT position{0, 0, 0, 0};
    HWND drain = nullptr;
    bool fullScreen = false;
};

// A frame as GDI keeps bitmaps: 0x00RRGGBB, rows top down.
struct VideoFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

class CVideoWindow : public std::enable_shared_from_this<CVideoWindow> {
public:
    static constexpr const char* kClassName = "MelodaraVideoWindow";

    CVideoWindow();
    ~CVideoWindow();
    CVideoWindow(const CVideoWindow&) = delete;
    CVideoWindow& operator=(const CVideoWindow&) = delete;

    // Any thread: runs on the UI thread (at once when called there, else
    // posted; the caller never waits).
    void Apply(const VideoWindowSettings& settings);
    void Repaint();
    void Destroy();

    // Streaming thread: the newest frame (shown at the next paint).
    void SetFrame(VideoFrame frame);
    // A copy of the newest frame; false before the first.
    bool CopyFrame(VideoFrame& frame);

private:
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnUiThread(void (CVideoWindow::*call)());
    void ApplyNow();
    void RepaintNow();
    void DestroyNow();
    HWND MakeWindow(HWND parent, DWORD style, const RECT& rect);
    void Paint(HWND hwnd);

    std::mutex m_mutex;
    VideoWindowSettings m_wanted;
    VideoFrame m_frame;
    bool m_repaintPosted = false;
    // UI thread only.
    VideoWindowSettings m_applied;
    HWND m_window = nullptr;
    HWND m_fullScreen = nullptr;
};
