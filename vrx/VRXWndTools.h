// Window utilities the dialogs, forms and controls share.
#pragma once

#include "platform/ui/ToolTipCtrl.h"
#include "platform/ui/Wnd.h"

#include <functional>
#include <string>

// Measures a text: false when it cannot; else the count of leading bytes
// that fit into maxWidth and the whole text's width.
using TextMeasure = std::function<bool(const std::string& text, int maxWidth, int& fit, int& width)>;

// Shortens the text in place to its longest prefix that fits with "...";
// a text that fits stays as it is. False (text unchanged) when nothing fits.
bool FitTextWithEllipsis(const RECT& rect, const TextMeasure& measure, std::string& text);
bool FitTextWithEllipsis(const RECT& rect, HDC hdc, std::string& text);
// Shortens a path in place by putting "..." for the middle of its folders,
// keeping the start and the last name ("/home/.../song.mp3"); a last name
// that does not fit alone is cut with "..." at its end. A path that fits
// stays as it is; false (path unchanged) when nothing fits.
bool CompactPathToFit(const RECT& rect, const TextMeasure& measure, std::string& path);

// Destroys the control and creates it again with the changed style, at
// its place, with its id and the parent's font (the text is not kept).
// False when the style would not change.
bool RecreateCtrlWithStyle(CWnd* control, CWnd* parent, DWORD remove, DWORD add);

// Moves every direct child whose top is below y (above: above y) by dy;
// with grow, the parent becomes dy taller when something moved.
void ShiftChildCtrls(CWnd* parent, int dy, int y, bool grow, bool above);
void ShowChildCtrlsInRect(CWnd* parent, const RECT& rect, bool hide);
bool IsWindowClass(HWND hwnd, const char* className);
// Sets the text only when it differs; the parent's background is painted
// under the control first so a transparent static leaves no old text.
BOOL SetDlgItemTextIfChanged(CWnd* dialog, int id, const char* text);

// Gives every direct child of the parent a tooltip: the string-table text
// whose id is the child's control id, else the text its parent answers to
// TTN_GETDISPINFO. maxWidth <= 0: a quarter of the screen width.
void CreateChildToolTips(CWnd* parent, CToolTipCtrl* tooltip, int maxWidth, int autoPopMs);
// Relays a mouse message (WM_MOUSEMOVE to WM_MOUSEWHEEL) over a nested
// control to the tooltip as one of the window's direct child holding it, so
// a child's tool also shows over that child's own children. Only while the
// visual manager's tooltips are on.
void RelayToolTipMouseEvent(const MSG* msg, CWnd* window, CToolTipCtrl* tooltip);

// The maximised size and position: the desktop's work area, else the whole
// screen.
void MaximizeToWorkArea(MINMAXINFO* info);
// Moves a top-level window to the middle of the top-level window that
// holds the owner (none: the work area's middle).
void CentreOnOwner(CWnd* window, const CWnd* owner);
// Moves a top-level window, without sizing it, so that it lies inside the
// desktop's work area; one larger than the area keeps its top left corner
// inside it.
void KeepInWorkArea(CWnd* window);
