/*
 * Tracks the one window that holds the mouse capture and moves it between windows. The shared
 * handle is updated before the loser gets WM_CAPTURECHANGED, so a handler that calls GetCapture
 * sees the new state.
 */
#include "platform/ui/Input.h"

#include "platform/ui/Window.h"

namespace {

HWND g_capture = nullptr;

void Lose(HWND holder, HWND next)
{
    if (holder && IsWindow(holder))
        SendMessage(holder, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(next));
}

} // namespace

HWND SetCapture(HWND hwnd)
{
    HWND previous = g_capture;
    if (previous == hwnd)
        return previous;
    if (WindowPeer* peer = previous ? GetWindowPeer(previous) : nullptr)
        peer->SetCapture(false);
    g_capture = hwnd;
    Lose(previous, hwnd);
    if (WindowPeer* peer = hwnd ? GetWindowPeer(hwnd) : nullptr)
        peer->SetCapture(true);
    return previous;
}

BOOL ReleaseCapture()
{
    HWND previous = g_capture;
    if (!previous)
        return TRUE;
    // Cleared before the peer lets go: should that lead to CaptureTakenAway, it finds no match and
    // the holder is told only once.
    g_capture = nullptr;
    if (WindowPeer* peer = GetWindowPeer(previous))
        peer->SetCapture(false);
    Lose(previous, nullptr);
    return TRUE;
}

HWND GetCapture()
{
    // A holder destroyed without releasing is forgotten at the next query.
    if (g_capture && !IsWindow(g_capture))
        g_capture = nullptr;
    return g_capture;
}

void CaptureTakenAway(HWND hwnd)
{
    if (g_capture != hwnd)
        return;
    g_capture = nullptr;
    Lose(hwnd, nullptr);
}
