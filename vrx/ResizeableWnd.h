// The resize engine of every dialog and form: controls bound by id follow
// the window's size by move, grow, centring and proportional factors,
// list-view columns by their own factors; the window paints its background
// through a CVrxDlgBackgroundMgr and moves its controls below a banner.
#pragma once

#include "platform/ui/Brush.h"
#include "platform/ui/TrayIcon.h"
#include "platform/ui/Wnd.h"
#include "vrx/ResizeCtlList.h"
#include "vrx/VrxDlgBackgroundMgr.h"

#include <memory>
#include <string>
#include <vector>

namespace Gdiplus {
class Graphics;
struct Rect;
}

class CVrxBmpCaptionMgr;

namespace VRXResizeableWnd {

// Minimum tracking size of a window whose template client size is given:
// template plus frame allowance, times the whole multiples of 96 dpi (at
// least once).
POINT MinTrackSize(int templateWidth, int templateHeight, int frameWidth, int frameHeight, int dpiX, int dpiY);

class CResizeableWnd {
public:
    CResizeableWnd(CWnd* owner, BOOL sizeGrip);
    virtual ~CResizeableWnd();
    CResizeableWnd(const CResizeableWnd&) = delete;
    CResizeableWnd& operator=(const CResizeableWnd&) = delete;

    void Init();
    bool BindCtl(int id, std::vector<double>& columnFactors, double moveX, double moveY, double growX, double growY);
    bool BindCtl(int id, double moveX, double moveY, double growX, double growY);
    bool BindCtlGeometry(int id, const char* geometry, std::vector<double>& columnFactors);
    void Relayout(int W, int H);
    // Handles the messages the engine consumes; true = handled.
    bool HandleWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    void OnSize(UINT type, int W, int H);
    // Form views: a form smaller than its template keeps its controls in
    // their template places (scrolling is the form's business).
    void OnSizeForm(UINT type, int W, int H);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    // The colours of a child control (kind CTLCOLOR_...); null: the base
    // class decides.
    HBRUSH HandleCtlColor(HWND control, HDC hdc, UINT kind);
    // The window's printed background as a pattern brush, lined up with the
    // window; none without visual styles. Printed when first asked for and
    // again only once the window's size or look (or, showing its parent's
    // background, its place) changed, and after the window was hidden.
    HBRUSH GetCtlBackgroundBrush();

    virtual void OnLayoutChanged() {}
    virtual bool OnDrawBackground(Gdiplus::Graphics* graphics, const Gdiplus::Rect& rect);
    virtual bool OnDrawBackgroundImages(Gdiplus::Graphics* graphics, const Gdiplus::Rect& rect);
    virtual bool OnDrawBackgroundEnd(Gdiplus::Graphics* graphics, const Gdiplus::Rect& rect);

    // The bitmap caption, when the visual manager has a caption skin for
    // the variant (a frame window given: the frame's); S_OK and nothing
    // else without one, E_UNEXPECTED for a second one.
    HRESULT EnableBmpCaption(bool minimize, bool maximize, bool help, bool close, int iconMode,
                             NOTIFYICONDATA* trayIcon, CWnd* frame, bool shiftControls);
    // E_FAIL without a bitmap caption.
    HRESULT SetBmpCaptionTitle(const std::string& title);
    CVrxBmpCaptionMgr* GetBmpCaption() const { return m_caption.get(); }

    CVrxDlgBackgroundMgr& Background() { return m_background; }
    const RECT& TemplateRect() const { return m_templateRect; }

    CWnd* m_owner;
    BYTE m_frameCaption = 0;
    RECT m_lastClientRect{};
    RECT m_templateRect{};
    CResizeCtlList m_list;
    DWORD m_trackLimit = 0;
    int m_pendingExtraHeight = 0;
    int m_pendingExtraWidth = 0;
    BYTE m_themed;
    BYTE m_bannerShift = 1;

    // Relayout during a modal size loop on a timer instead of on every size
    // step (off unless enabled).
    struct DeferredRelayout {
        BYTE enabled = 0;
        UINT period = 500;
        BYTE deferring = 0;
        BYTE moving = 0;
        int suppressedPaints = 0;
        UINT_PTR timerId = 42;
        int timerRelayouts = 0;
    } m_defer;

protected:
    // A child's notification with code -200 sets the window's size again,
    // which lays the controls out anew.
    void ReapplySizeOnRequest(LPARAM notification);
    // WM_CTLCOLOR... through HandleCtlColor; false leaves it to the base.
    bool OnCtlColorMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

private:
    void RelayoutToLastClient();
    void MoveBoundCtl(HDWP batch, int W, int H, CBindCtlToConstraint& binding);
    void BindGeometryBoxes();
    // What the control background brush was printed for.
    struct CtlBackgroundKey {
        SIZE size;
        POINT origin;
        unsigned look;
        bool operator==(const CtlBackgroundKey& other) const;
    };
    bool CurrentCtlBackgroundKey(CtlBackgroundKey& key);
    void PrintCtlBackgroundBrush(const CtlBackgroundKey& key);
    // A hidden window (a form while another is shown) keeps neither its
    // drawn background nor the brush printed from it: a few megabytes of
    // pixels each, drawn again when it is next shown.
    void ReleaseBackgroundDrawing();
    CVrxDlgBackgroundMgr m_background;
    HBRUSH m_ctlBkBrush = nullptr;
    CtlBackgroundKey m_ctlBkKey{};
    bool m_printingCtlBk = false;
    std::unique_ptr<CVrxBmpCaptionMgr> m_caption;
};

} // namespace VRXResizeableWnd

using VRXResizeableWnd::CResizeableWnd;
using VRXResizeableWnd::CResizeConstraint;
