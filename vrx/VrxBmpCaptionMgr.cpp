/*
 * Draws a window's caption from bitmaps, sets its own buttons into it and turns presses and clicks
 * there into system commands. Init prepares everything in a fixed order: button ids, bitmaps,
 * window style and size, buttons, layout. After that the work is driven by HandleMessage and
 * PaintCaption. An id of zero in m_ids marks a button that does not exist, and the layout, style
 * and click code go by that. A changed setting arrives through OnChange, which only posts a
 * message; the repaint it causes lays the buttons out again.
 */
#include "vrx/VrxBmpCaptionMgr.h"

#include "platform/gdiplus/Graphics.h"
#include "platform/ui/Application.h"
#include "platform/ui/BitmapBlit.h"
#include "platform/ui/Brush.h"
#include "platform/ui/ColorLuma.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Region.h"
#include "platform/ui/WindowIcon.h"
#include "platform/win/Profile.h"
#include "platform/win/StringTable.h"
#include "vrx/GdiPlusTools.h"
#include "vrx/VRXTrace.h"
#include "vrx/VRXVisualManager.h"
#include "vrx/VRXWinAppBase.h"
#include "vrx/VRXWndTools.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr const char* kSource = "VrxBmpCaptionMgr";
// Red and blue are equal, so the value reads the same as a COLORREF and as the RGB part of a GDI+
// colour; addShape relies on that.
constexpr COLORREF kKey = 0xFF00FF;
constexpr int kIconSize = 16;
// Indexed by Button, like kSysCommands, kButtonIds and the skin table, so a new button needs an
// entry at the same place in each.
constexpr UINT kTips[CVrxBmpCaptionMgr::ButtonCount] = {30282, 30279, 30281, 30280, 30278, 30283};
constexpr WPARAM kSysCommands[CVrxBmpCaptionMgr::ButtonCount] = {SC_CLOSE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE,
                                                                 SC_MINIMIZE, 0};

void registerStrings()
{
    // Runs from the constructor, so the texts are there before OnPress loads them for its menu.
    RegisterStringTable({{30278, "Minimizar en la barra de estado"},
                         {30279, "Minimizar"},
                         {30280, "Restaurar"},
                         {30281, "Maximizar"},
                         {30282, "Cerrar"},
                         {30283, "Ayuda"}});
}

// Tells the window that the watched settings changed (posted from the
// watcher thread, dropped when the window is gone).
UINT settingsChangedMessage()
{
    // Registered once per process; the same name yields the same number, so sender and receiver
    // agree on it.
    static const UINT message = RegisterWindowMessage("VrxBmpCaptionSettingsChanged");
    return message;
}

std::vector<std::uint32_t> pixelsOf(HBITMAP bitmap, const SIZE& size)
{
    // Expects a bitmap of 32 bits per pixel: 16 by 16 pixels give 256 values and 1024 bytes.
    std::vector<std::uint32_t> pixels(static_cast<size_t>(size.cx) * size.cy);
    GetBitmapBits(bitmap, static_cast<LONG>(pixels.size() * 4), pixels.data());
    return pixels;
}

// The inactive look: each pixel's grey level, its luminance changed.
HBITMAP greyCopy(HBITMAP bitmap, const SIZE& size, double luminanceChange)
{
    std::vector<std::uint32_t> pixels = pixelsOf(bitmap, size);
    // ColorAdjustLuma counts in tenths of a percent, so a change of 5.0 is passed as 50; TRUE
    // makes it relative to the present luminance.
    int n = static_cast<int>(std::lround(luminanceChange * 10));
    for (std::uint32_t& p : pixels) {
        unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        // The weights add up to 1, so the sum stays within a byte: red 200, green 100, blue 50
        // give 60 + 59 + 5.5, cut to 124. Key pixels turn grey as well, so a window shape can only
        // be taken from the normal bitmap.
        auto grey = static_cast<BYTE>(0.3 * r + 0.59 * g + 0.11 * b);
        BYTE v = static_cast<BYTE>(ColorAdjustLuma(RGB(grey, grey, grey), n, TRUE) & 0xFF);
        p = (static_cast<std::uint32_t>(v) << 16) | (static_cast<std::uint32_t>(v) << 8) | v;
    }
    return CreateBitmap(size.cx, size.cy, 1, 32, pixels.data());
}

// The pixels of the bitmap that are not the key, moved to (x, y).
void addShape(std::vector<RECT>& rects, HBITMAP bitmap, int x, int y)
{
    std::unique_ptr<Gdiplus::Bitmap> image(Gdiplus::Bitmap::FromHBITMAP(bitmap, nullptr));
    PixelRegion shape;
    // A bitmap that cannot be read adds no rectangles at all.
    if (!image || image->GetLastStatus() != Gdiplus::Ok ||
        BuildColorKeyRegion(shape, *image, 0xFF000000 | kKey, false) != Gdiplus::Ok)
        return;
    // GDI+ rectangles carry a width and height, RECT the edges, hence the sums.
    for (const Gdiplus::Rect& r : shape.rects)
        rects.push_back(RECT{x + r.X, y + r.Y, x + r.X + r.Width, y + r.Y + r.Height});
}

} // namespace

// Without a window the application's main window is used, and without a separate paint window the
// window itself. The second fallback reads m_window, so that member has to be declared before
// m_paintWindow.
CVrxBmpCaptionMgr::CVrxBmpCaptionMgr(CWnd* window, CWnd* paintWindow, bool frameVariant)
    : m_window(window ? window : (AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr)),
      m_paintWindow(paintWindow ? paintWindow : m_window), m_frameVariant(frameVariant)
{
    registerStrings();
}

CVrxBmpCaptionMgr::~CVrxBmpCaptionMgr()
{
    // The watcher stops first, so that OnChange is not called on an object being taken apart.
    StopMonitor();
    if (m_trayIcon && m_trayIconShown)
        Shell_NotifyIcon(NIM_DELETE, m_trayIcon);
    for (CVRXSkinButton& b : m_buttons)
        if (b.IsWindow())
            b.DestroyWindow();
    for (Piece* row : {m_top, m_bottom})
        for (int i = 0; i < 3; ++i) {
            DeleteObject(row[i].normal);
            DeleteObject(row[i].grey);
        }
}

void CVrxBmpCaptionMgr::SetMin2Tray(bool on)
{
    WriteProfileInt("Settings", "Min2Tray", on ? 1 : 0);
}

bool CVrxBmpCaptionMgr::GetMin2Tray()
{
    // Read from the profile at each call, so LayoutButtons and a click go by the present setting.
    // Any value other than 1 counts as off.
    return GetProfileInt("Settings", "Min2Tray", 0) == 1;
}

// Has to succeed before the caption is used. trayIcon is kept as a pointer and not copied, so the
// caller's structure must outlive this object; null means no tray button and no watching of the
// settings.
HRESULT CVrxBmpCaptionMgr::Init(bool minimize, bool maximize, bool help, bool close, int iconMode,
                                NOTIFYICONDATA* trayIcon, bool resizeableSkin, bool shiftControls)
{
    if (!m_window || !m_window->IsWindow())
        return E_FAIL;
    m_trayIcon = trayIcon;
    if (m_trayIcon && FAILED(StartWatchingSettings()))
        return E_FAIL;
    CWinApp* app = AfxGetApp();
    m_isMainWindow = app && app->m_pMainWnd == m_window;
    CVRXVisualManager& look = CVRXVisualManager::GetInstance();
    // A secondary window whose plain variant has no bitmap takes the frame variant. This is
    // settled before the border, the pieces and the icon setting are looked up by variant.
    if (!m_isMainWindow && look.GetCaptionSettings(false).bitmapId == 0)
        m_frameVariant = true;
    m_ownBorder = look.m_border[m_frameVariant ? 1 : 0].ownSizingBorder != 0;
    // The window gives up its sizing frame only if the look draws its own border and the skin can
    // be resized; m_ownBorder then makes each WM_SIZE cut the window's shape.
    if (m_ownBorder && resizeableSkin)
        m_window->ModifyStyle(WS_THICKFRAME, 0, SWP_FRAMECHANGED);
    else
        m_ownBorder = false;

    const UINT* skins = look.m_captionButtonSkins;
    // In Button order. Restore is wanted together with Maximize, since the two share one place; a
    // button without a skin gets id 0 even when wanted.
    bool wanted[ButtonCount] = {close, minimize, maximize, maximize, m_trayIcon != nullptr, help};
    for (int b = 0; b < ButtonCount; ++b)
        m_ids[static_cast<size_t>(b)] = wanted[b] && skins[b] ? kButtonIds[b] : 0;
    if (FAILED(LoadPieces()))
        return E_FAIL;
    // Needs the ids for the style bits and the loaded pieces for the caption height.
    AdjustWindow(shiftControls);
    CreateButtons();
    m_iconMode = look.GetCaptionSettings(m_frameVariant).showIcon ? iconMode : 0;
    // A caption 30 high puts the icon at (30 - 16) / 2 = 7. One of 17 or less comes out as 0,
    // which the next step turns into 2.
    if (m_iconMode == 1)
        m_iconY = std::max(0, (GetCaptionHeight() - kIconSize) / 2);
    if (m_iconY == 0)
        m_iconY = 2;
    RECT client;
    m_paintWindow->GetClientRect(&client);
    // Comes after CreateButtons, which finds out the button size the positions are reckoned from.
    LayoutButtons(client, true);
    return S_OK;
}

HRESULT CVrxBmpCaptionMgr::StartWatchingSettings()
{
    auto* app = dynamic_cast<CVRXWinAppBase*>(AfxGetApp());
    // An application object of another class, or none, counts as per-user and takes the profile
    // root as its path.
    bool perUser = !app || app->m_bPerUserData;
    std::string path = (app ? app->GetRegistryPath() : GetProfileRoot()) + "\\Settings";
    if (FAILED(StartMonitor(perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, path, true, false)))
        return ReportError(theTrace, kSource, perUser ? 46 : 50, E_FAIL);
    return S_OK;
}

HRESULT CVrxBmpCaptionMgr::LoadPieces()
{
    const CVRXVisualManager::CaptionSettings& settings =
        CVRXVisualManager::GetInstance().GetCaptionSettings(m_frameVariant);
    // Stores the handle in the piece before checking it, so the destructor also frees what was
    // loaded before a failure.
    auto load = [](Piece& piece, UINT id, int line) {
        piece.normal = LoadBitmapResource(id);
        BITMAP info{};
        if (!piece.normal || !GetObject(piece.normal, sizeof info, &info))
            return ReportError(theTrace, kSource, line, E_FAIL);
        piece.size = SIZE{info.bmWidth, info.bmHeight};
        return S_OK;
    };
    // Left, middle and right have consecutive resource ids: a bitmapId of 200 loads 200, 201 and
    // 202.
    for (int i = 0; i < 3; ++i) {
        if (FAILED(load(m_top[i], settings.bitmapId + static_cast<UINT>(i), 106 + i)))
            return E_FAIL;
        m_top[i].grey = greyCopy(m_top[i].normal, m_top[i].size, settings.luminanceChange);
    }
    // An id of 0 means no bottom strip. Its pieces get no grey copy, as that strip is drawn alike
    // for active and inactive windows.
    if (settings.bottomBitmapId)
        for (int i = 0; i < 3; ++i)
            if (FAILED(load(m_bottom[i], settings.bottomBitmapId + static_cast<UINT>(i), 160 + i)))
                return E_FAIL;
    return S_OK;
}

// Box styles, the system caption given up when the strip takes its
// buttons, the icon, and the client grown by the strip.
void CVrxBmpCaptionMgr::AdjustWindow(bool shiftControls)
{
    DWORD boxes = (m_ids[Minimize] ? WS_MINIMIZEBOX : 0) | (m_ids[Maximize] ? WS_MAXIMIZEBOX : 0);
    bool takesCaption = m_ids[Close] || m_ids[Minimize] || m_ids[Maximize] || m_ids[ToTray];
    // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a window
    // with only a border does not pass.
    bool systemCaption = (m_window->GetStyle() & WS_CAPTION) == WS_CAPTION;
    m_window->ModifyStyle(systemCaption && takesCaption ? WS_CAPTION : 0, boxes, SWP_FRAMECHANGED);
    SetWindowIcon(m_window->m_hWnd, kProgramIconId);
    int grow = GetCaptionHeight();
    // The parent is not grown here, because the SetWindowPos below sets the height for both strips
    // at once.
    if (shiftControls)
        ShiftChildCtrls(m_window, grow, 0, false, false);
    // The flag lets the bottom strip's height be added only once.
    if (m_bottom[0].normal && !m_resizedForBottom) {
        grow += static_cast<int>(m_bottom[1].size.cy);
        m_resizedForBottom = true;
    }
    RECT client;
    m_window->GetClientRect(&client);
    // A client of 400 by 300 with a caption of 30 and a bottom strip of 20 gives a window size of
    // 400 by 350.
    m_window->SetWindowPos(nullptr, 0, 0, RectWidth(client), RectHeight(client) + grow,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CVrxBmpCaptionMgr::CreateButtons()
{
    const UINT* skins = CVRXVisualManager::GetInstance().m_captionButtonSkins;
    for (int b = 0; b < ButtonCount; ++b) {
        if (!m_ids[static_cast<size_t>(b)])
            continue;
        // Created hidden and with a provisional size; LayoutButtons places and shows it. As a
        // child of the paint window it sends its WM_COMMAND there, so that window's messages must
        // reach HandleMessage.
        HWND hwnd = CreateWindowEx(0, "Button", "", WS_CHILD | BS_OWNERDRAW, 0, 0, 10, 10,
                                   m_paintWindow->m_hWnd, m_ids[static_cast<size_t>(b)], nullptr);
        CVRXSkinButton& button = m_buttons[static_cast<size_t>(b)];
        if (!hwnd || !button.SubclassWindow(hwnd)) {
            // Clearing the id makes the rest of the class treat the button as absent.
            m_ids[static_cast<size_t>(b)] = 0;
            continue;
        }
        button.SetSkin(skins[b], 1);
        button.SetToolTip(kTips[b]);
        // The first button that was created gives the size for all; it is measured after SetSkin.
        if (m_buttonSize.cx == 0) {
            RECT r;
            button.GetWindowRect(&r);
            m_buttonSize = SIZE{RectWidth(r), RectHeight(r)};
        }
    }
}

CVRXSkinButton* CVrxBmpCaptionMgr::GetButton(Button button)
{
    return m_ids[static_cast<size_t>(button)] ? &m_buttons[static_cast<size_t>(button)] : nullptr;
}

// Places the buttons from right to left. With a client 400 wide, a caption of 30 and buttons of
// 20, Close lands at 375, Maximize or Restore at 354, Minimize or ToTray at 333 and Help at 307,
// all at y 5.
void CVrxBmpCaptionMgr::LayoutButtons(const RECT& client, bool invalidate)
{
    int bw = static_cast<int>(m_buttonSize.cx), bh = static_cast<int>(m_buttonSize.cy), h = GetCaptionHeight();
    int x = static_cast<int>(client.right) - (h - bw) / 2 - bw, y = (h - bh) / 2;
    auto place = [&](Button b, bool shown) {
        if (CVRXSkinButton* button = GetButton(b)) {
            button->SetWindowPos(nullptr, x, y, bw, bh, SWP_NOZORDER | SWP_NOACTIVATE);
            button->ShowWindow(shown ? SW_SHOW : SW_HIDE);
        }
    };
    // A button that does not exist takes no room, so those to its left move up.
    auto next = [&](bool used) { x -= used ? bw + 1 : 0; };
    place(Close, true);
    next(GetButton(Close));
    bool zoomed = IsZoomed(m_window->m_hWnd);
    // Maximize and Restore lie on the same spot and only one is shown, so the layout must run
    // again whenever the window's state changes.
    place(Maximize, !zoomed);
    place(Restore, zoomed);
    next(GetButton(Maximize) || GetButton(Restore));
    // ToTray replaces Minimize only if the button exists and the setting is on.
    bool toTray = GetButton(ToTray) && GetMin2Tray();
    place(Minimize, !toTray);
    place(ToTray, toTray);
    next(GetButton(Minimize) || GetButton(ToTray));
    x -= 5;
    place(Help, true);
    for (CVRXSkinButton& b : m_buttons)
        if (b.IsWindow())
            b.SetActiveLook(m_active, m_isMainWindow);
    // PaintCaption passes false: invalidating from within a paint would call for the next paint
    // without end.
    if (invalidate)
        InvalidateCaption();
}

void CVrxBmpCaptionMgr::DrawRow(HDC hdc, const Piece (&pieces)[3], int y, int width, bool grey)
{
    // Pieces without a grey copy are drawn in their normal look.
    auto image = [&](const Piece& p) { return grey && p.grey ? p.grey : p.normal; };
    int right = width - static_cast<int>(pieces[2].size.cx);
    BitBltBitmap(hdc, 0, y, image(pieces[0]));
    // At least 1, so that a middle piece without width cannot keep the loop running for ever.
    int step = std::max<int>(1, static_cast<int>(pieces[1].size.cx));
    for (int x = static_cast<int>(pieces[0].size.cx); x < right; x += step)
        BitBltBitmap(hdc, x, y, image(pieces[1]));
    // Drawn last to cover what the last tile overruns. With a width of 400 and pieces of 50, 30
    // and 60, the last tile runs from 320 to 350 and the right piece starts at 340.
    BitBltBitmap(hdc, right, y, image(pieces[2]));
}

void CVrxBmpCaptionMgr::DrawTitle(HDC hdc, int width)
{
    CVRXVisualManager& look = CVRXVisualManager::GetInstance();
    CFont* font = look.GetCaptionFont(m_frameVariant);
    if (m_title.empty() || !font)
        return;
    const CVRXVisualManager::CaptionSettings& settings = look.GetCaptionSettings(m_frameVariant);
    HFONT old = SelectObject(hdc, static_cast<HFONT>(font->GetSafeHandle()));
    SIZE text{0, 0};
    GetTextExtentPoint32(hdc, m_title, &text);
    // A negative offset stands for the default, 10 pixels after the left piece.
    int x = settings.textOffset >= 0 ? settings.textOffset : static_cast<int>(m_top[0].size.cx) + 10;
    // A text that would start under the icon is moved right by the icon's width.
    if (m_iconMode && x < kIconSize)
        x += kIconSize;
    int needed = x + static_cast<int>(m_top[2].size.cx) + 2 * static_cast<int>(m_buttonSize.cx) + text.cx;
    // A window too narrow for its title is widened: text at 60, a right piece of 60, two buttons
    // of 20 and a text of 120 need 280. Room is reckoned for two buttons, however many are shown.
    if (width < needed) {
        RECT client;
        m_window->GetClientRect(&client);
        m_window->SetWindowPos(nullptr, 0, 0, needed, RectHeight(client), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, m_active ? settings.textColour : settings.inactiveTextColour);
    TextOut(hdc, x, (GetCaptionHeight() - static_cast<int>(text.cy)) / 2, m_title);
    // The old font goes back in, so the caption font does not stay selected in the caller's device
    // context.
    SelectObject(hdc, old);
}

void CVrxBmpCaptionMgr::PaintCaption(HDC hdc)
{
    // Before LoadPieces has run there is nothing to draw.
    if (!hdc || !m_top[0].normal)
        return;
    RECT client;
    m_paintWindow->GetClientRect(&client);
    // The strips go first, since icon and title are drawn over them.
    DrawRow(hdc, m_top, 0, RectWidth(client), !m_active);
    if (m_bottom[0].normal)
        DrawRow(hdc, m_bottom, static_cast<int>(client.bottom - m_bottom[1].size.cy), RectWidth(client), false);
    if (m_iconMode) {
        Gdiplus::ResBitmap icon(nullptr, kProgramIconId, RT_PNG_NAME);
        Gdiplus::Graphics g(hdc);
        if (icon.GetLastStatus() == Gdiplus::Ok)
            g.DrawImage(&icon, Gdiplus::Rect{2, m_iconY, kIconSize, kIconSize}, 0, 0,
                        static_cast<INT>(icon.GetWidth()), static_cast<INT>(icon.GetHeight()));
    }
    DrawTitle(hdc, RectWidth(client));
    // Picks up a changed tray setting or window state at each paint.
    LayoutButtons(client, false);
    if (m_trayIcon && m_trayIconShown) {
        Shell_NotifyIcon(NIM_DELETE, m_trayIcon); // the window is back on screen
        m_trayIconShown = false;
    }
}

void CVrxBmpCaptionMgr::InvalidateCaption()
{
    RECT client;
    m_paintWindow->GetClientRect(&client);
    RECT strip{0, 0, client.right, GetCaptionHeight()};
    // No erasing, as the strip's bitmaps are painted over the area. The bottom strip is left out
    // because activation does not change its look.
    m_paintWindow->InvalidateRect(&strip, FALSE);
}

// The window's shape: the client without the key pixels of the corners.
void CVrxBmpCaptionMgr::ApplyOwnBorderRegion()
{
    RECT client;
    m_window->GetClientRect(&client);
    int w = RectWidth(client), h = RectHeight(client);
    std::vector<RECT> rects;
    const Piece* corners[4] = {&m_top[0], &m_top[2], &m_bottom[0], &m_bottom[2]};
    int top = static_cast<int>(m_top[1].size.cy);
    // Without a bottom strip the body reaches down to the client's edge; with a height of 300 and
    // a strip of 20 it ends at 280.
    int bottom = m_bottom[0].normal ? h - static_cast<int>(m_bottom[1].size.cy) : h;
    addShape(rects, corners[0]->normal, 0, 0);
    // Only the corner pieces are searched for key pixels; the stretch between them is taken whole.
    rects.push_back(RECT{static_cast<LONG>(corners[0]->size.cx), 0, static_cast<LONG>(w - corners[1]->size.cx), top});
    addShape(rects, corners[1]->normal, w - static_cast<int>(corners[1]->size.cx), 0);
    rects.push_back(RECT{0, top, w, bottom});
    if (m_bottom[0].normal) {
        addShape(rects, corners[2]->normal, 0, bottom);
        rects.push_back(RECT{static_cast<LONG>(corners[2]->size.cx), bottom, static_cast<LONG>(w - corners[3]->size.cx), h});
        addShape(rects, corners[3]->normal, w - static_cast<int>(corners[3]->size.cx), bottom);
    }
    // The system owns the region after SetWindowRgn, so it is not deleted here.
    SetWindowRgn(m_window->m_hWnd, ExtCreateRegion(rects), TRUE);
}

// A press in the strip: the icon's square opens the window commands,
// the rest moves the window.
bool CVrxBmpCaptionMgr::OnPress(POINT point)
{
    int h = GetCaptionHeight();
    // The point is in the paint window's client coordinates. Presses outside the strip, or on a
    // window without WS_SYSMENU, are left to the window.
    if (point.y < 0 || point.y >= h || !(m_window->GetStyle() & WS_SYSMENU))
        return false;
    POINT screen = point;
    m_paintWindow->ClientToScreen(&screen);
    // The square is as wide as the caption is high and applies whether or not an icon is drawn.
    if (point.x >= h) {
        BeginWindowMoveDrag(m_window->m_hWnd, screen);
        return true;
    }
    static const WPARAM commands[] = {SC_RESTORE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE};
    UINT chosen = TrackPopupMenuItems(m_window->m_hWnd,
                                      {LoadStringResource(30280), LoadStringResource(30279),
                                       LoadStringResource(30281), "", LoadStringResource(30282)},
                                      screen);
    // Items count from 1 and the separator is number 4: 3 picks commands[2], SC_MAXIMIZE, and 5
    // picks commands[3], SC_CLOSE. Any other value posts nothing, yet the press still counts as
    // handled.
    if (chosen >= 1 && chosen <= 5 && chosen != 4)
        m_window->PostMessage(WM_SYSCOMMAND, commands[chosen == 5 ? 3 : chosen - 1], 0);
    return true;
}

// Callers get here only with a tray icon: the ToTray button exists only with one, and the Minimize
// branch tests for it.
void CVrxBmpCaptionMgr::ToNotificationArea()
{
    // Sent, not posted, so the minimising is dealt with before the main window is hidden.
    m_window->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd)
        app->m_pMainWnd->ShowWindow(SW_HIDE);
    // Remembers whether the icon was really added; PaintCaption and the destructor remove it only
    // then.
    m_trayIconShown = Shell_NotifyIcon(NIM_ADD, m_trayIcon) != FALSE;
}

void CVrxBmpCaptionMgr::OnButtonClicked(UINT id)
{
    for (int b = 0; b < ButtonCount; ++b) {
        // The test for zero keeps a command with id 0 from matching a button that does not exist.
        if (!m_ids[static_cast<size_t>(b)] || m_ids[static_cast<size_t>(b)] != id)
            continue;
        if (b == Help)
            m_window->SendMessage(WM_HELP, 0, 0);
        else if (b == ToTray || (b == Minimize && m_trayIcon && GetMin2Tray()))
            ToNotificationArea();
        else
            m_window->PostMessage(WM_SYSCOMMAND, kSysCommands[b], 0);
    }
}

void CVrxBmpCaptionMgr::OnChange()
{
    // Touches no drawing or layout here; the window's own thread does that when the message
    // arrives.
    if (m_trayIcon && m_paintWindow)
        m_paintWindow->PostMessage(settingsChangedMessage(), 0, 0);
}

// True means the message is dealt with and result is set; false lets the window go on with its own
// handling, even where something was done here.
bool CVrxBmpCaptionMgr::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // A registered message gets its number at run time and cannot be a case label.
    if (message == settingsChangedMessage()) {
        InvalidateCaption();
        *result = 0;
        return true;
    }
    switch (message) {
    case WM_SIZE: {
        // The shape depends on the client size, so it is cut anew at each change.
        if (m_ownBorder)
            ApplyOwnBorderRegion();
        RECT client;
        m_paintWindow->GetClientRect(&client);
        // Maximising and restoring arrive here too, which swaps the Maximize and Restore buttons.
        LayoutButtons(client, true);
        return false;
    }
    case WM_ACTIVATE: {
        // The low word is 0 (WA_INACTIVE) when the window loses activation; the high word holds
        // the minimised state and has to be masked off.
        bool active = LOWORD(static_cast<DWORD>(wParam)) != 0;
        if (active != m_active) {
            m_active = active;
            InvalidateCaption();
        }
        return false;
    }
    case WM_LBUTTONDOWN:
        if (!OnPress(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}))
            return false;
        *result = 0;
        return true;
    case WM_COMMAND:
        // The high word is the notification code and the low word the control's id.
        if (HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED)
            OnButtonClicked(LOWORD(static_cast<DWORD>(wParam)));
        return false;
    default:
        return false;
    }
}
