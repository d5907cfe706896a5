// The resize engine of every dialog and form: controls bound by id follow
// the window's size by move, grow, centring and proportional factors,
// list-view columns by their own factors; the window paints its background
// through a CVrxDlgBackgroundMgr and moves its controls below a banner.
#pragma once

#include "platform/ui/Brush.h"
#include "platform/ui/Dialog.h"
#include "vrx/VrxDlgBackgroundMgr.h"

#include <memory>
#include <string>
#include <vector>

namespace Gdiplus {
class Graphics;
struct Rect;
}

namespace VRXResizeableWnd {

class CResizeConstraint {
public:
    enum : WORD {
        GrowX = 0x0001, GrowY = 0x0002, MoveX = 0x0004, MoveY = 0x0008,
        CenterX = 0x0010, CenterY = 0x0020,
        PropWidth = 0x0100, PropHeight = 0x0200, PropX = 0x0400, PropY = 0x0800,
        Marker = 0x8000
    };
    WORD m_flags = 0;
    double m_moveX = 0, m_moveY = 0, m_growX = 0, m_growY = 0;
    std::vector<double> m_columnFactors;

    // Reads "X[0.5]+CY"-style text; false on a "C" not followed by X or Y
    // (the flags read so far stay).
    static bool ParseGeometry(CResizeConstraint& constraint, const char* text);
    // The control's rectangle for a new client size W x H, from its template
    // rectangle and the template client size W0 x H0.
    RECT Place(const RECT& templ, int W, int H, int W0, int H0) const;
    // New width of one column, or -1 when the column keeps its width.
    int ColumnWidth(std::size_t column, int storedWidth, int dW) const;
};

struct CBindCtlToConstraint {
    int m_id = 0;
    RECT m_templateRect{};
    CResizeConstraint m_constraint;
    std::vector<int> m_columnWidths;
};

class CResizeCtlList {
public:
    bool BindCtl(int id, const CResizeConstraint& constraint, CWnd* owner);
    std::vector<std::unique_ptr<CBindCtlToConstraint>>& Items() { return m_items; }

private:
    std::vector<std::unique_ptr<CBindCtlToConstraint>> m_items;
};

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
    // window; none without visual styles.
    void RebuildCtlBackgroundBrush();
    HBRUSH GetCtlBackgroundBrush() const { return m_ctlBkBrush; }

    virtual void OnLayoutChanged() {}
    virtual bool OnDrawBackground(Gdiplus::Graphics* graphics, const Gdiplus::Rect& rect);
    virtual bool OnDrawBackgroundImages(Gdiplus::Graphics* graphics, const Gdiplus::Rect& rect);
    virtual bool OnDrawBackgroundEnd(Gdiplus::Graphics* graphics, const Gdiplus::Rect& rect);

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
    CVrxDlgBackgroundMgr m_background;
    HBRUSH m_ctlBkBrush = nullptr;
};

} // namespace VRXResizeableWnd

using VRXResizeableWnd::CResizeableWnd;
using VRXResizeableWnd::CResizeConstraint;

// A dialog from a template whose bound controls follow its size.
class CVRXResizeableDialog : public CDialog, public CResizeableWnd {
public:
    CVRXResizeableDialog(UINT templateId, CWnd* parent, BOOL sizeGrip = TRUE);
    BOOL OnInitDialog() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    // Offered to the application first; else the default handling.
    LRESULT OnSysCommand(UINT command, LPARAM lParam);
};

// A form view (a child window from a WS_CHILD template) whose bound
// controls follow its size; forms bind in OnInitialUpdate.
class CVRXResizeableFormView : public CDialog, public CResizeableWnd {
public:
    explicit CVRXResizeableFormView(UINT templateId, BOOL sizeGrip = TRUE);
    BOOL Create(CWnd* parent, UINT id);
    virtual void OnInitialUpdate() {}
    BOOL OnInitDialog() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
