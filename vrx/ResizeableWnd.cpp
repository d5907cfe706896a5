/*
 * Keeps a window's bound controls, background and child colours in step with its size. Init
 * records the client size as the template and installs the drawing hooks; from then on a size
 * change leads through Relayout and MoveBoundCtl to positions computed against that template. In a
 * modal size loop with deferral enabled, layout and painting are held back and done on timer ticks
 * from the last recorded client rectangle. Child controls are coloured with a brush printed from
 * the window's or its parent's background, cached under a key and dropped when the window is
 * hidden.
 */
#include "vrx/ResizeableWnd.h"

#include "platform/gdiplus/Graphics.h"
#include "platform/ui/ControlColors.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/SysColors.h"
#include "vrx/UxTheme.h"
#include "vrx/VRXTrace.h"
#include "vrx/VrxBmpCaptionMgr.h"
#include "vrx/VRXVisualManager.h"
#include "vrx/VRXWinAppBase.h"
#include "vrx/VRXWndTools.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace VRXResizeableWnd {

// The dpi ratio is an integer division, so 144 dpi counts as 1 and 192 dpi as 2: a template of 300
// with a frame of 8 gives 308 and 616.
POINT MinTrackSize(int templateWidth, int templateHeight, int frameWidth, int frameHeight, int dpiX, int dpiY)
{
    // Screens below 96 dpi keep the unscaled minimum rather than none.
    return POINT{(templateWidth + frameWidth) * std::max(dpiX / 96, 1),
                 (templateHeight + frameHeight) * std::max(dpiY / 96, 1)};
}

namespace {

// Plain functions serve as hooks; the context pointer, set to the engine in Init, leads back to
// the virtual draw methods, so overrides in derived classes are reached.
bool fillHook(void* context, Gdiplus::Graphics* g, const Gdiplus::Rect& r)
{
    return static_cast<CResizeableWnd*>(context)->OnDrawBackground(g, r);
}

bool imagesHook(void* context, Gdiplus::Graphics* g, const Gdiplus::Rect& r)
{
    return static_cast<CResizeableWnd*>(context)->OnDrawBackgroundImages(g, r);
}

bool endHook(void* context, Gdiplus::Graphics* g, const Gdiplus::Rect& r)
{
    return static_cast<CResizeableWnd*>(context)->OnDrawBackgroundEnd(g, r);
}

} // namespace

CResizeableWnd::CResizeableWnd(CWnd* owner, BOOL sizeGrip)
    : m_owner(owner), m_themed(CUxTheme::IsThemeEnabled() ? 1 : 0), m_background(owner, sizeGrip)
{
}

CResizeableWnd::~CResizeableWnd()
{
    // m_background holds a raw pointer to the caption and outlives it, so the pointer is cleared
    // before the caption is destroyed.
    m_background.m_caption = nullptr;
    m_caption.reset();
    DeleteObject(m_ctlBkBrush);
}

HRESULT CResizeableWnd::EnableBmpCaption(bool minimize, bool maximize, bool help, bool close, int iconMode,
                                         NOTIFYICONDATA* trayIcon, CWnd* frame, bool shiftControls)
{
    if (m_caption)
        return ReportError(theTrace, "VRXResizeableWnd", 534, E_UNEXPECTED);
    m_frameCaption = frame ? 1 : 0;
    if (!CVRXVisualManager::GetInstance().GetCaptionBitmapId(m_frameCaption != 0))
        return S_OK;
    m_caption = std::make_unique<CVrxBmpCaptionMgr>(frame ? frame : m_owner, m_owner, m_frameCaption != 0);
    if (!m_background.m_caption)
        m_background.m_caption = m_caption.get();
    HRESULT hr = m_caption->Init(minimize, maximize, help, close, iconMode, trayIcon, true, shiftControls);
    m_background.ResetCache();
    return hr;
}

HRESULT CResizeableWnd::SetBmpCaptionTitle(const std::string& title)
{
    if (!m_caption)
        return ReportError(theTrace, "VRXResizeableWnd", 578, E_FAIL);
    m_caption->SetTitle(title);
    return S_OK;
}

void CResizeableWnd::Init()
{
    m_background.Attach((m_owner->GetStyle() & WS_CHILD) != 0);
    m_background.m_fillHook = &fillHook;
    m_background.m_layersHook = &imagesHook;
    m_background.m_endHook = &endHook;
    m_background.m_hookContext = this;

    // Later layouts are measured against this rectangle. While its width is zero, OnSize and
    // OnSizeForm take the window as not yet initialised.
    m_owner->GetClientRect(&m_templateRect);
    m_lastClientRect = m_templateRect;
    BindGeometryBoxes();
    // Controls may have been bound before Init, so they are measured again to match the template
    // size taken above.
    for (auto& b : m_list.Items())
        if (HWND ctl = GetDlgItem(m_owner->m_hWnd, b->m_id)) {
            GetWindowRect(ctl, &b->m_templateRect);
            m_owner->ScreenToClient(&b->m_templateRect);
        }
    if (m_bannerShift) {
        int yOffset = 0;
        int banner = m_background.GetBannerHeight(&yOffset);
        if (banner > 0) {
            // The banner's height is noted here; OnGetMinMaxInfo later adds it to the template
            // height and clears it.
            m_pendingExtraHeight = banner;
            ShiftChildCtrls(m_owner, banner, yOffset, true, false);
        }
    }
}

// Lets a dialog template carry its own resize rules: an invisible button-class box titled
// "$Geometry:X+CY" applies "X+CY" to the controls wholly inside it. For a control inside two boxes
// with valid texts the box later in z-order wins, since binding an id again replaces its
// constraint.
void CResizeableWnd::BindGeometryBoxes()
{
    static const char prefix[] = "$Geometry:";
    auto isBox = [](HWND h) {
        DWORD style = static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE));
        return GetWindowClass(h) == "Button" && (style & 0x7) && !(style & WS_VISIBLE) &&
               GetWindowTextString(h).rfind(prefix, 0) == 0;
    };
    for (HWND box = GetWindow(m_owner->m_hWnd, GW_CHILD); box; box = GetWindow(box, GW_HWNDNEXT)) {
        if (!isBox(box))
            continue;
        RECT br;
        GetWindowRect(box, &br);
        std::string geometry = GetWindowTextString(box).substr(sizeof prefix - 1);
        for (HWND c = GetWindow(m_owner->m_hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            RECT cr, both;
            GetWindowRect(c, &cr);
            // An intersection equal to the control's own rectangle means that the box contains it
            // completely.
            if (c == box || isBox(c) || !IntersectRect(&both, &br, &cr) || !EqualRect(&both, &cr))
                continue;
            std::vector<double> none;
            BindCtlGeometry(GetDlgCtrlID(c), geometry.c_str(), none);
        }
    }
}

bool CResizeableWnd::BindCtl(int id, std::vector<double>& columnFactors, double moveX, double moveY, double growX,
                             double growY)
{
    CResizeConstraint c;
    // Turns on grow and move for both axes; a factor of 0 then adds nothing, so the flags need not
    // depend on the arguments.
    c.m_flags = 0x000F;
    c.m_moveX = moveX, c.m_moveY = moveY, c.m_growX = growX, c.m_growY = growY;
    c.m_columnFactors = columnFactors;
    return m_list.BindCtl(id, c, m_owner);
}

bool CResizeableWnd::BindCtl(int id, double moveX, double moveY, double growX, double growY)
{
    std::vector<double> none;
    return BindCtl(id, none, moveX, moveY, growX, growY);
}

bool CResizeableWnd::BindCtlGeometry(int id, const char* geometry, std::vector<double>& columnFactors)
{
    CResizeConstraint c;
    c.m_columnFactors = columnFactors;
    if (!CResizeConstraint::ParseGeometry(c, geometry))
        return false;
    return m_list.BindCtl(id, c, m_owner);
}

void CResizeableWnd::Relayout(int W, int H)
{
    // OnSize and OnSizeForm still record the size while deferring is set, so the timer or the end
    // of the size loop can lay out with it later.
    if (m_defer.deferring)
        return;
    HDWP batch = BeginDeferWindowPos(static_cast<int>(m_list.Items().size()));
    for (auto& b : m_list.Items())
        MoveBoundCtl(batch, W, H, *b);
    EndDeferWindowPos(batch);
    OnLayoutChanged();
}

void CResizeableWnd::MoveBoundCtl(HDWP batch, int W, int H, CBindCtlToConstraint& b)
{
    HWND ctl = GetDlgItem(m_owner->m_hWnd, b.m_id);
    if (!ctl)
        return;
    int W0 = RectWidth(m_templateRect);
    int H0 = RectHeight(m_templateRect);
    RECT r = b.m_constraint.Place(b.m_templateRect, W, H, W0, H0);
    // A hidden control is repositioned but stays hidden.
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (IsWindowVisible(ctl) ? SWP_SHOWWINDOW : 0);
    DeferWindowPos(batch, ctl, nullptr, r.left, r.top, RectWidth(r), RectHeight(r), flags);
    const CResizeConstraint& c = b.m_constraint;
    if (c.m_columnFactors.empty() || !(c.m_flags & CResizeConstraint::GrowX))
        return;
    std::size_t n = static_cast<std::size_t>(ListViewColumnCount(ctl));
    // Factors, recorded widths and present columns are matched by index, so a differing count
    // leaves the column widths untouched.
    if (n == 0 || n != c.m_columnFactors.size() || n != b.m_columnWidths.size())
        return;
    for (std::size_t i = 0; i < n; ++i) {
        int width = c.ColumnWidth(i, b.m_columnWidths[i], W - W0);
        // A negative width means keep: either -1 from ColumnWidth, or a shrink larger than the
        // stored width.
        if (width >= 0)
            SendMessage(ctl, LVM_SETCOLUMNWIDTH, i, MAKELPARAM(static_cast<WORD>(width), 0));
    }
}

void CResizeableWnd::RelayoutToLastClient()
{
    Relayout(RectWidth(m_lastClientRect), RectHeight(m_lastClientRect));
}

void CResizeableWnd::ReleaseBackgroundDrawing()
{
    m_background.ReleaseCache();
    DeleteObject(m_ctlBkBrush);
    m_ctlBkBrush = nullptr;
}

bool CResizeableWnd::HandleWndMsg(UINT message, WPARAM wParam, LPARAM, LRESULT* result)
{
    DeferredRelayout& d = m_defer;
    switch (message) {
    case WM_SHOWWINDOW:
        if (!wParam)
            ReleaseBackgroundDrawing();
        return false;
    case WM_ERASEBKGND:
        if (d.deferring) {
            RECT client;
            m_owner->GetClientRect(&client);
            FillRect(reinterpret_cast<HDC>(wParam), client, CVRXVisualManager::GetInstance().GetDialogBkBrush());
        } else {
            m_background.Paint(reinterpret_cast<HDC>(wParam));
        }
        *result = 1;
        return true;
    case WM_PAINT:
        if (!d.deferring)
            return false;
        // Validating the window stops Windows from sending WM_PAINT over and over; the count tells
        // the timer that something was held back.
        ++d.suppressedPaints;
        ValidateRect(m_owner->m_hWnd, nullptr);
        *result = 1;
        return true;
    case WM_ENTERSIZEMOVE:
        if (d.enabled && !d.moving) {
            d.suppressedPaints = d.timerRelayouts = 0;
            d.deferring = 1;
            m_owner->SetTimer(d.timerId, d.period);
        }
        return false;
    case WM_TIMER:
        if (wParam != d.timerId)
            return false;
        // Relayout and WM_PAINT both hold back while deferring is set, so it is lowered for this
        // block. UpdateWindow forces the paint through before the flag is raised again; a merely
        // invalidated window would be painted later and suppressed. Three suppressed paints thus
        // give one relayout, and a tick with none does nothing.
        if (d.deferring && d.suppressedPaints > 0) {
            ++d.timerRelayouts;
            d.suppressedPaints = 0;
            d.deferring = 0;
            RelayoutToLastClient();
            m_owner->Invalidate(TRUE);
            m_owner->UpdateWindow();
            d.deferring = 1;
        }
        *result = 1;
        return true;
    case WM_EXITSIZEMOVE:
        if (d.enabled && !d.moving) {
            d.deferring = 0;
            m_owner->KillTimer(d.timerId);
            // If no paint was suppressed and no tick did a layout, the controls stay as they are.
            // deferring must already be 0 here, or Relayout would return at once.
            if (d.timerRelayouts > 0 || d.suppressedPaints > 0) {
                d.suppressedPaints = d.timerRelayouts = 0;
                RelayoutToLastClient();
                m_owner->Invalidate(TRUE);
            }
        }
        return false;
    }
    return false;
}

namespace {

bool isEdit(HWND hwnd)
{
    return ::strcasecmp(GetWindowClass(hwnd).c_str(), "edit") == 0;
}

// The edit state's colours from the visual manager.
HBRUSH editColours(HWND edit, HDC hdc)
{
    CVRXVisualManager& vm = CVRXVisualManager::GetInstance();
    SetBkColor(hdc, vm.GetEditBkColor(edit));
    SetTextColor(hdc, vm.GetEditTextColor(edit));
    return vm.GetEditBkBrush(edit);
}

} // namespace

HBRUSH CResizeableWnd::HandleCtlColor(HWND control, HDC hdc, UINT kind)
{
    // The CTLCOLOR_ kinds follow the order of the messages, so kind 6 (static) becomes
    // WM_CTLCOLORSTATIC. The control is asked first through the reflected message, and a nonzero
    // answer overrides the colours below.
    UINT message = WM_CTLCOLORMSGBOX + kind;
    if (LRESULT own = ::SendMessage(control, OCM__BASE + message, reinterpret_cast<WPARAM>(hdc),
                                    reinterpret_cast<LPARAM>(control)))
        return reinterpret_cast<HBRUSH>(own);
    if (kind == CTLCOLOR_STATIC || kind == CTLCOLOR_BTN) {
        // Read-only and disabled edits ask for static colours, so they are picked out here and
        // given the edit colours.
        if (isEdit(control)) {
            SetBkMode(hdc, OPAQUE);
            return editColours(control, hdc);
        }
        SetBkMode(hdc, TRANSPARENT);
        HBRUSH brush = GetCtlBackgroundBrush();
        if (!brush)
            return GetStockBrush(NULL_BRUSH);
        // The pattern starts at the window's client corner, but the device context starts at the
        // control's. For a control at (30, 40) the origin becomes (-30, -40), so it shows the part
        // of the pattern that lies beneath it.
        POINT corner{0, 0};
        MapWindowPoints(control, m_owner->m_hWnd, &corner, 1);
        SetBrushOrgEx(hdc, -corner.x, -corner.y, nullptr);
        return brush;
    }
    if (kind == CTLCOLOR_EDIT && isEdit(control))
        return editColours(control, hdc);
    return nullptr;
}

bool CResizeableWnd::OnCtlColorMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message < WM_CTLCOLORMSGBOX || message > WM_CTLCOLORSTATIC)
        return false;
    HBRUSH brush = HandleCtlColor(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam),
                                  message - WM_CTLCOLORMSGBOX);
    if (!brush)
        return false;
    *result = reinterpret_cast<LRESULT>(brush);
    return true;
}

bool CResizeableWnd::CtlBackgroundKey::operator==(const CtlBackgroundKey& o) const
{
    return size.cx == o.size.cx && size.cy == o.size.cy && origin.x == o.origin.x && origin.y == o.origin.y &&
           look == o.look;
}

// Describes the brush needed right now. False means that none can be printed: no visual styles, no
// window, an empty client area, or fill mode 2 without a parent.
bool CResizeableWnd::CurrentCtlBackgroundKey(CtlBackgroundKey& key)
{
    RECT client;
    if (!m_themed || !m_owner->IsWindow() || !::GetClientRect(m_owner->m_hWnd, &client) || RectWidth(client) <= 0 ||
        RectHeight(client) <= 0)
        return false;
    key = CtlBackgroundKey{SIZE{RectWidth(client), RectHeight(client)}, POINT{0, 0}, m_background.LookVersion()};
    if (m_background.m_info.m_fillMode == 2) {
        HWND parent = ::GetParent(m_owner->m_hWnd);
        if (!parent)
            return false;
        // In this mode the picture depends on where the window lies in its parent, so moving the
        // window changes the key and causes a new print.
        MapWindowPoints(m_owner->m_hWnd, parent, &key.origin, 1);
    }
    return true;
}

// The engine keeps ownership of the returned brush and deletes it on a reprint, on hiding or when
// no key is available, so callers must neither delete nor store it.
HBRUSH CResizeableWnd::GetCtlBackgroundBrush()
{
    CtlBackgroundKey key;
    if (!CurrentCtlBackgroundKey(key)) {
        DeleteObject(m_ctlBkBrush);
        m_ctlBkBrush = nullptr;
    } else if ((!m_ctlBkBrush || !(key == m_ctlBkKey)) && !m_printingCtlBk) {
        // Handling WM_PRINT can ask for control colours and so come back here. The flag makes such
        // a nested call return the current handle, which is null during printing, instead of
        // printing again.
        m_printingCtlBk = true;
        PrintCtlBackgroundBrush(key);
        m_printingCtlBk = false;
    }
    return m_ctlBkBrush;
}

void CResizeableWnd::PrintCtlBackgroundBrush(const CtlBackgroundKey& key)
{
    DeleteObject(m_ctlBkBrush);
    m_ctlBkBrush = nullptr;
    MemoryDC memory(key.size.cx, key.size.cy);
    HWND printed = m_owner->m_hWnd;
    if (m_background.m_info.m_fillMode == 2) {
        // The parent's background under this window, so that the pattern
        // lines up with this window as the brush origin expects.
        printed = ::GetParent(m_owner->m_hWnd);
        // With an origin of (20, 50), the parent's point (20, 50) lands on pixel (0, 0) of the
        // bitmap.
        SetWindowOrgEx(memory.GetHDC(), key.origin.x, key.origin.y, nullptr);
    }
    ::SendMessage(printed, WM_PRINT, reinterpret_cast<WPARAM>(memory.GetHDC()), PRF_CLIENT | PRF_ERASEBKGND);
    m_ctlBkBrush = CreatePatternBrush(memory);
    m_ctlBkKey = key;
}

void CResizeableWnd::OnSize(UINT type, int W, int H)
{
    if (type == SIZE_MINIMIZED || !m_owner->IsWindow())
        return;
    if (RectWidth(m_templateRect) == 0)
        return; // not initialised yet
    Relayout(W, H);
    // Recorded even when Relayout returned early, because RelayoutToLastClient works from it.
    m_owner->GetClientRect(&m_lastClientRect);
}

void CResizeableWnd::OnSizeForm(UINT type, int W, int H)
{
    int W0 = RectWidth(m_templateRect);
    int H0 = RectHeight(m_templateRect);
    if (type == SIZE_MINIMIZED || !m_owner->IsWindow() || W0 == 0 || W == 0 || H == 0)
        return;
    // The previous size counts too, so that shrinking from above the template to below it still
    // returns the controls to their template places. With a template width of 400 and the height
    // within its template, going from 500 to 380 lays out once more; the record is then raised to
    // 400, and a further step to 370 does nothing.
    if (W > W0 || RectWidth(m_lastClientRect) > W0 || H > H0 || RectHeight(m_lastClientRect) > H0)
        Relayout(W, H);
    m_owner->GetClientRect(&m_lastClientRect);
    m_lastClientRect.right = std::max(m_lastClientRect.right, m_templateRect.right);
    m_lastClientRect.bottom = std::max(m_lastClientRect.bottom, m_templateRect.bottom);
}

void CResizeableWnd::OnGetMinMaxInfo(MINMAXINFO* info)
{
    if (!m_owner->IsWindow() || !info)
        return;
    DWORD style = m_owner->GetStyle();
    int frameW = 0, frameH = 0;
    if (style & WS_CAPTION)
        frameH += GetSystemMetrics(SM_CYCAPTION);
    if (style & WS_THICKFRAME) {
        frameW += 2 * GetSystemMetrics(SM_CXFRAME);
        frameH += 2 * GetSystemMetrics(SM_CYFRAME);
    }
    // Pending extra space is folded into the template and zeroed, so repeated calls add it once.
    // With an empty template it stays pending.
    if (RectWidth(m_templateRect)) {
        m_templateRect.right += m_pendingExtraWidth;
        m_pendingExtraWidth = 0;
        info->ptMinTrackSize.x = RectWidth(m_templateRect) + frameW;
    }
    if (RectHeight(m_templateRect)) {
        m_templateRect.bottom += m_pendingExtraHeight;
        m_pendingExtraHeight = 0;
        info->ptMinTrackSize.y = RectHeight(m_templateRect) + frameH;
    }
    MaximizeToWorkArea(info);
    if (m_trackLimit & 1)
        info->ptMaxTrackSize.x = RectWidth(m_templateRect) + frameW;
    if (m_trackLimit & 2)
        info->ptMaxTrackSize.y = RectHeight(m_templateRect) + frameH;
    // The frame is already part of these minimums, so 0 is passed for it; 408 becomes 816 at 192
    // dpi.
    POINT scaled = MinTrackSize(info->ptMinTrackSize.x, info->ptMinTrackSize.y, 0, 0, GetScreenDpi(LOGPIXELSX),
                                GetScreenDpi(LOGPIXELSY));
    info->ptMinTrackSize = scaled;
}

void CResizeableWnd::ReapplySizeOnRequest(LPARAM notification)
{
    if (!notification || reinterpret_cast<const NMHDR*>(notification)->code != static_cast<UINT>(-200))
        return;
    RECT r;
    m_owner->GetWindowRect(&r);
    m_owner->SetWindowPos(nullptr, 0, 0, RectWidth(r), RectHeight(r), SWP_NOMOVE | SWP_NOZORDER);
    // The window layer reports no size change for an unchanged size, so the
    // size logic is run here.
    RECT client;
    m_owner->GetClientRect(&client);
    m_owner->SendMessage(WM_SIZE, SIZE_RESTORED,
                         MAKELPARAM(static_cast<WORD>(RectWidth(client)), static_cast<WORD>(RectHeight(client))));
}

// The default passes the call to the visual manager's hook with the manager's own context, and
// answers true when no hook is set.
bool CResizeableWnd::OnDrawBackground(Gdiplus::Graphics* g, const Gdiplus::Rect& r)
{
    CVRXVisualManager& vm = CVRXVisualManager::GetInstance();
    return vm.m_bkFillHook ? vm.m_bkFillHook(vm.m_hookContext, g, r) : true;
}

bool CResizeableWnd::OnDrawBackgroundImages(Gdiplus::Graphics* g, const Gdiplus::Rect& r)
{
    CVRXVisualManager& vm = CVRXVisualManager::GetInstance();
    return vm.m_bkImagesHook ? vm.m_bkImagesHook(vm.m_hookContext, g, r) : true;
}

bool CResizeableWnd::OnDrawBackgroundEnd(Gdiplus::Graphics* g, const Gdiplus::Rect& r)
{
    RECT client;
    m_owner->GetClientRect(&client);
    return CVRXVisualManager::GetInstance().DrawDialogBorder(g, r, m_frameCaption != 0, client);
}

} // namespace VRXResizeableWnd
