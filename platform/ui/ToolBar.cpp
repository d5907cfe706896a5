/*
 * Builds a bar's buttons from a registered resource and its image strip, then paints them and
 * turns mouse input into commands. OnWndMsg is the entry for input: moves set the hot button, a
 * press sets the pressed one, and a release on that same button sends WM_COMMAND to the owner.
 * Whether a button is enabled comes from the owner through UpdateCommands, and HitTest passes over
 * disabled ones, so hover and clicks obey it. The resource map has a mutex, while the list of live
 * bars and the background fill have none.
 */
#include "platform/ui/ToolBar.h"

#include "platform/ui/BitmapBlit.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Input.h"
#include "platform/ui/SysColors.h"
#include "platform/win/StringTable.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

constexpr const char* kClassName = "VrxToolBar";
// Reads the same with red in the high byte (the strip's pixels) or in the low byte (COLORREF), so
// one constant serves both cutImage and the transparent drawing.
constexpr COLORREF kKey = 0xFF00FF;
// COLORREF holds red in the low byte: this is red 0x08, green 0x24, blue 0x6B, a dark blue.
constexpr COLORREF kHotFrame = 0x6B2408;
constexpr COLORREF kHotFace = 0xF0D8C2;
constexpr COLORREF kPressedFace = 0xE0B894;

std::mutex& lock()
{
    static std::mutex m;
    return m;
}

std::map<UINT, ToolBarResource>& resources()
{
    static std::map<UINT, ToolBarResource> map;
    return map;
}

// The bars that exist, for the idle update (the UI thread's).
std::vector<CToolBar*>& liveBars()
{
    static std::vector<CToolBar*> bars;
    return bars;
}

ToolBarBackgroundFill& backgroundFill()
{
    static ToolBarBackgroundFill fill = nullptr;
    return fill;
}

std::string tipOf(UINT command)
{
    std::string text = LoadStringResource(command);
    size_t newline = text.find('\n');
    return newline == std::string::npos ? text : text.substr(newline + 1);
}

// One image of the strip; the grey copy keeps the key colour.
HBITMAP cutImage(const std::vector<std::uint32_t>& strip, int stripWidth, int index, int w, int h, bool grey)
{
    std::vector<std::uint32_t> cell(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Image number index starts at column index * w, so image 2 of a strip of 16-pixel
            // images starts at column 32. The mask drops the top byte, which would upset the
            // comparison with the key.
            std::uint32_t p = strip[static_cast<size_t>(y) * stripWidth + index * w + x] & 0xFFFFFF;
            if (grey && p != kKey) {
                unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                // Weighted brightness squeezed into the upper half of the range: black becomes 128
                // and white 128 + 127 = 255. The result has three equal channels, so it can never
                // turn into the key colour.
                unsigned v = 128 + (r * 30 + g * 59 + b * 11) / 100 / 2;
                p = (v << 16) | (v << 8) | v;
            }
            cell[static_cast<size_t>(y) * w + x] = p;
        }
    return CreateBitmap(w, h, 1, 32, cell.data());
}

} // namespace

void RegisterToolBarResource(UINT id, ToolBarResource resource)
{
    std::lock_guard<std::mutex> guard(lock());
    resources()[id] = std::move(resource);
}

bool FindToolBarResource(UINT id, ToolBarResource& out)
{
    std::lock_guard<std::mutex> guard(lock());
    auto it = resources().find(id);
    if (it == resources().end())
        return false;
    // Copied while the lock is held, so the caller's resource is not affected by a later
    // registration.
    out = it->second;
    return true;
}

void SetToolBarBackgroundFill(ToolBarBackgroundFill fill)
{
    // A null fill brings back the plain face colour, because OnPaint tests the pointer. Nothing is
    // repainted here; a bar takes the new fill at its next paint.
    backgroundFill() = fill;
}

void UpdateToolBarsAtIdle()
{
    // A bar's owner may destroy bars while it answers.
    const std::vector<CToolBar*> bars = liveBars();
    // The copied list may still hold a bar that was deleted during an earlier turn, so the pointer
    // is looked up in the live list before it is used.
    for (CToolBar* bar : bars)
        if (std::find(liveBars().begin(), liveBars().end(), bar) != liveBars().end() && bar->IsWindow())
            bar->SendMessage(WM_IDLEUPDATECMDUI);
}

CToolBar::~CToolBar()
{
    // Leaves the list first, so that an idle update can no longer reach a bar that is being taken
    // down.
    std::erase(liveBars(), this);
    DestroyWindow();
    FreeImages();
}

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id)
{
    RegisterWindowClass(kClassName, &::DefWindowProc);
    const DWORD windowBits = WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    // The window starts with no size; CalcFixedLayout tells whoever places the bar how much room
    // it needs.
    if (!parent || !CreateEx(0, kClassName, "", style & windowBits, RECT{0, 0, 0, 0}, parent, id))
        return FALSE;
    m_barStyle = style & ~windowBits;
    SetWindowPaintsItself(m_hWnd);
    // Only the destructor takes a bar off the list, so a second Create on the same object would
    // otherwise enter it twice.
    if (std::find(liveBars().begin(), liveBars().end(), this) == liveBars().end())
        liveBars().push_back(this);
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT resourceId)
{
    ToolBarResource resource;
    if (!FindToolBarResource(resourceId, resource) || resource.imageWidth <= 0 || resource.imageHeight <= 0)
        return FALSE;
    HBITMAP strip = LoadBitmapResource(resourceId);
    BITMAP info{};
    if (!strip || !GetObject(strip, sizeof info, &info)) {
        DeleteObject(strip);
        return FALSE;
    }
    // Separators have no image: the commands 101, 0, 102 need two images, a strip at least 32
    // pixels wide at 16 pixels each.
    int images = 0;
    for (UINT command : resource.commands)
        images += command != 0;
    std::vector<std::uint32_t> pixels(static_cast<size_t>(info.bmWidth) * info.bmHeight);
    GetBitmapBits(strip, static_cast<LONG>(pixels.size() * 4), pixels.data());
    DeleteObject(strip);
    if (info.bmHeight < resource.imageHeight || info.bmWidth < images * resource.imageWidth)
        return FALSE;

    // The checks are all behind us, so the old buttons can go; freeing them earlier would empty
    // the bar when a load fails.
    FreeImages();
    m_imageWidth = resource.imageWidth;
    m_imageHeight = resource.imageHeight;
    int image = 0;
    for (UINT command : resource.commands) {
        Button button;
        button.command = command;
        if (command) {
            button.image = cutImage(pixels, info.bmWidth, image, m_imageWidth, m_imageHeight, false);
            // The index moves on only after the second cut, so both copies come from the same
            // image, and separators use none up.
            button.grey = cutImage(pixels, info.bmWidth, image++, m_imageWidth, m_imageHeight, true);
            button.tip = tipOf(command);
        }
        m_buttons.push_back(std::move(button));
    }
    m_hot = m_pressed = -1;
    Invalidate();
    return TRUE;
}

void CToolBar::FreeImages()
{
    for (Button& b : m_buttons) {
        DeleteObject(b.image);
        DeleteObject(b.grey);
    }
    m_buttons.clear();
}

SIZE CToolBar::CalcFixedLayout(BOOL, BOOL) const
{
    // The right edge of the last item is the width of the row. Button, separator, button with
    // 16-pixel images give 23 + 8 + 23 = 54 by 22. A bar without items has width 0 but keeps its
    // height.
    RECT last{0, 0, 0, 0};
    if (!m_buttons.empty())
        GetItemRect(GetCount() - 1, &last);
    return SIZE{last.right, m_imageHeight + kButtonPadY};
}

UINT CToolBar::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? m_buttons[static_cast<size_t>(index)].command : 0;
}

void CToolBar::GetItemRect(int index, RECT* rect) const
{
    *rect = RECT{0, 0, 0, 0};
    if (index < 0 || index >= GetCount())
        return;
    // Positions are not stored but added up from the left on each call, so they always fit the
    // current buttons and image size.
    int x = 0;
    for (int i = 0; i <= index; ++i) {
        int width = m_buttons[static_cast<size_t>(i)].command ? m_imageWidth + kButtonPadX : kSeparatorWidth;
        if (i == index)
            *rect = RECT{x, 0, x + width, m_imageHeight + kButtonPadY};
        x += width;
    }
}

int CToolBar::CommandToIndex(UINT command) const
{
    // Command 0 finds nothing, since it marks separators. If a command appears twice, the first
    // button is the one found.
    for (int i = 0; i < GetCount(); ++i)
        if (command && m_buttons[static_cast<size_t>(i)].command == command)
            return i;
    return -1;
}

void CToolBar::EnableButton(UINT command, BOOL enable)
{
    int index = CommandToIndex(command);
    // An unchanged state returns early, so repeated idle updates cause no repainting.
    if (index < 0 || m_buttons[static_cast<size_t>(index)].enabled == (enable != FALSE))
        return;
    m_buttons[static_cast<size_t>(index)].enabled = enable != FALSE;
    InvalidateItem(index);
}

BOOL CToolBar::IsButtonEnabled(UINT command) const
{
    int index = CommandToIndex(command);
    return index >= 0 && m_buttons[static_cast<size_t>(index)].enabled;
}

std::string CToolBar::GetButtonTip(UINT command) const
{
    int index = CommandToIndex(command);
    return index < 0 ? std::string() : m_buttons[static_cast<size_t>(index)].tip;
}

CWnd* CToolBar::Owner() const
{
    return m_owner ? m_owner : GetParent();
}

void CToolBar::UpdateCommands()
{
    CWnd* owner = Owner();
    for (const Button& b : m_buttons) {
        // Starts from the button's present state, which stays as it is when DoUpdate returns
        // false. Separators pass through as well, but EnableButton finds no index for command 0.
        CCmdUI cmdUI(b.command, b.enabled, false);
        if (owner && cmdUI.DoUpdate(owner->m_hWnd))
            EnableButton(b.command, cmdUI.IsEnabled());
    }
}

// The enabled button under the point, -1 for none.
int CToolBar::HitTest(POINT point) const
{
    // On a disabled bar nothing can be hit, so no button gets hot or pressed.
    if (!IsWindowEnabled())
        return -1;
    for (int i = 0; i < GetCount(); ++i) {
        RECT r;
        GetItemRect(i, &r);
        const Button& b = m_buttons[static_cast<size_t>(i)];
        if (b.command && b.enabled && PtInRect(&r, point))
            return i;
    }
    return -1;
}

void CToolBar::InvalidateItem(int index)
{
    RECT r;
    GetItemRect(index, &r);
    // Index -1 arrives here from SetHot and yields an empty rectangle. EnableButton may also be
    // called while there is no window.
    if (IsWindow())
        InvalidateRect(&r, FALSE);
}

void CToolBar::SetHot(int index)
{
    if (index == m_hot)
        return;
    InvalidateItem(m_hot);
    m_hot = index;
    InvalidateItem(m_hot);
    // The tip belongs to the whole window, so it is exchanged whenever the hot button changes and
    // emptied when there is none or the bar lacks CBRS_TOOLTIPS.
    if (WindowPeer* peer = GetWindowPeer(m_hWnd))
        peer->SetToolTip((m_barStyle & CBRS_TOOLTIPS) && index >= 0 ? m_buttons[static_cast<size_t>(index)].tip
                                                                     : std::string(),
                         -1, 5000);
}

void CToolBar::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    if (!hdc)
        return;
    RECT client;
    GetClientRect(&client);
    if (ToolBarBackgroundFill fill = backgroundFill())
        fill(hdc, client);
    else
        FillSolidRect(hdc, client, GetSysColor(COLOR_BTNFACE));
    bool barEnabled = IsWindowEnabled();
    for (int i = 0; i < GetCount(); ++i) {
        const Button& b = m_buttons[static_cast<size_t>(i)];
        RECT r;
        GetItemRect(i, &r);
        if (!b.command) {
            // An etched line of two one-pixel columns: for a separator from 23 to 31, x is 27,
            // with shadow in column 26 and highlight in column 27.
            int x = (r.left + r.right) / 2;
            FillSolidRect(hdc, RECT{x - 1, r.top + 3, x, r.bottom - 3}, GetSysColor(COLOR_BTNSHADOW));
            FillSolidRect(hdc, RECT{x, r.top + 3, x + 1, r.bottom - 3}, GetSysColor(COLOR_BTNHIGHLIGHT));
            continue;
        }
        bool enabled = barEnabled && b.enabled;
        if (enabled && (i == m_hot || i == m_pressed)) {
            // A held button looks pressed only while the mouse is over it; dragged off, it falls
            // back to the hot face.
            FillSolidRect(hdc, r, i == m_pressed && i == m_hot ? kPressedFace : kHotFace);
            Draw3dRect(hdc, r, kHotFrame, kHotFrame);
        }
        // Centres the image: a 16-pixel image in a 23 by 22 button sits 3 pixels in from the left
        // and the top.
        int x = r.left + (RectWidth(r) - m_imageWidth) / 2, y = r.top + (RectHeight(r) - m_imageHeight) / 2;
        TransparentBltBitmap(hdc, x, y, enabled ? b.image : b.grey, kKey);
    }
    EndPaint(m_hWnd, &ps);
}

void CToolBar::OnMouseMove(POINT point)
{
    SetHot(HitTest(point));
}

void CToolBar::OnButtonDown(POINT point)
{
    // Must come before HitTest, which then skips a button whose command has become disabled since
    // the last idle update.
    UpdateCommands();
    m_pressed = HitTest(point);
    if (m_pressed < 0)
        return;
    // With the capture, a release outside the bar still arrives, and OnButtonUp can end the press.
    SetCapture(m_hWnd);
    InvalidateItem(m_pressed);
}

// A click is a press and a release on the same enabled button.
void CToolBar::OnButtonUp(POINT point)
{
    if (m_pressed < 0)
        return;
    int pressed = m_pressed;
    // The press and the capture end before the command is sent, so a handler that opens a dialog
    // does not run with the mouse still held.
    m_pressed = -1;
    ReleaseCapture();
    InvalidateItem(pressed);
    if (HitTest(point) != pressed)
        return;
    if (CWnd* target = Owner())
        target->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(m_buttons[static_cast<size_t>(pressed)].command), BN_CLICKED),
                            reinterpret_cast<LPARAM>(m_hWnd));
}

BOOL CToolBar::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_PAINT:
        OnPaint();
        break;
    case WM_ERASEBKGND:
        if (result)
            *result = TRUE;
        // Reports the background as erased, since OnPaint fills the whole client area itself;
        // erasing first would flicker.
        return TRUE;
    case WM_MOUSEMOVE:
        OnMouseMove(point);
        break;
    case WM_MOUSELEAVE:
        SetHot(-1);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: // a quick second click is a click too
        OnButtonDown(point);
        break;
    case WM_LBUTTONUP:
        OnButtonUp(point);
        break;
    case WM_IDLEUPDATECMDUI:
        if (IsWindowVisible())
            UpdateCommands();
        break;
    case WM_ENABLE:
        // Enabling or disabling the bar switches its images between colour and grey, so the hot
        // button is dropped and everything repainted.
        SetHot(-1);
        Invalidate(FALSE);
        break;
    default:
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    if (result)
        *result = 0;
    return TRUE;
}
