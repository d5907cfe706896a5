/*
 * Gives task forms their common look and behaviour: the styled title, tooltips, the grey lines at
 * the top, dialog keys, and the help and about commands. A form learns its task index while it is
 * constructed and gets its title and tooltips in OnInitialUpdate, once its controls exist.
 * Messages pass through PreTranslateMessage for tooltips and keys, and through OnWndMsg for the
 * two commands, with the rest going to the base class. A separate helper swaps a placeholder
 * control for a tool bar.
 */
#include "app/RivoFormView.h"

#include "app/Aurivo.h"
#include "app/AurivoAbout.h"
#include "app/TaskForms.h"
#include "platform/gdiplus/Graphics.h"
#include "platform/ui/DialogManager.h"
#include "vrx/VRXTrace.h"
#include "vrx/VRXWndTools.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

// The class name of a view, "NONE" for none.
std::string ViewClassName(const CWnd* view)
{
    // Must come first: typeid on a dereferenced null pointer throws std::bad_typeid.
    if (!view)
        return "NONE";
    const char* mangled = typeid(*view).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. If it
    // fails, the mangled name is returned, so a trace still tells the classes apart.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : mangled;
}

} // namespace

// Reads the task index from TaskForms, so the object has to be constructed between
// SetTaskBeingCreated(task) and its reset to -1; outside that span m_nTaskIndex is -1, and being
// const it stays so. The base class takes the two ids in the opposite order.
CRivoFormView::CRivoFormView(UINT templateId, UINT placeholderId)
    : CStackedFormView(placeholderId, templateId, 0), m_nTaskIndex(GetTaskBeingCreated())
{
}

void CRivoFormView::OnInitialUpdate()
{
    CStackedFormView::OnInitialUpdate();
    // A template without the title control skips the styling and still gets its tooltips.
    if (m_title.SubclassDlgItem(IDC_FORM_TITLE, this)) {
        const CAurivoApp* app = GetAurivoApp();
        m_title.SetBold(true, false)
            .SetTextColors(app ? app->m_clrTitleText : 0, static_cast<COLORREF>(-1), static_cast<COLORREF>(-1), false)
            .SetNoBackground(true, false)
            .SetIndent(2, false);
        m_title.SetGradient(1, 0x00FFFFFF, app ? app->m_argbTitleBand : 0xFFCDCDCD, 1, 0);
        // The title keeps its width and follows the right edge.
        BindCtl(IDC_FORM_TITLE, 1, 0, 0, 0);
    }
    CreateChildToolTips(this, &m_toolTip, 0, 10000);
}

void CRivoFormView::TraceActivation(const char* formClass, BOOL activate, CWnd* activated, CWnd* deactivated)
{
    theTrace.Trace(2, "%s::OnActivateView(%s,Activate(%p)=%s, Deactivate(%p)=%s)\n", formClass,
                   activate ? "Activate" : "Deactivate", static_cast<void*>(activated), ViewClassName(activated).c_str(),
                   static_cast<void*>(deactivated), ViewClassName(deactivated).c_str());
}

BOOL CRivoFormView::PreTranslateMessage(MSG* msg)
{
    // The tooltips see the message first, because IsDialogMessage may consume it.
    RelayToolTipMouseEvent(msg, this, &m_toolTip);
    // Tab and the marked letters of the form's controls, as in a dialog.
    return IsDialogMessage(m_hWnd, msg);
}

bool CRivoFormView::OnDrawBackgroundImages(Gdiplus::Graphics* graphics, const Gdiplus::Rect& rect)
{
    static const Gdiplus::ARGB lines[] = {0xFF818181, 0xFFA8A8A8, 0xFFC3C3C3, 0xFFE2E2E2};
    for (int y = 0; y < 4; ++y) {
        Gdiplus::Pen pen{Gdiplus::Color(lines[y]), 1.0f};
        graphics->DrawLine(&pen, 0, y, rect.X + rect.Width, y);
    }
    return true;
}

bool CRivoFormView::OnDrawBackgroundEnd(Gdiplus::Graphics* /*graphics*/, const Gdiplus::Rect& /*rect*/)
{
    return true;
}

BOOL CRivoFormView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // A high word of 0 is a menu choice or a button click (BN_CLICKED); other notifications from
    // the same ids go on to the base class.
    if (message == WM_COMMAND && HIWORD(static_cast<DWORD>(wParam)) == 0) {
        switch (LOWORD(static_cast<DWORD>(wParam))) {
        case ID_FORM_HELP:
            if (CAurivoApp* app = GetAurivoApp())
                app->OnHelp();
            *result = 0;
            return TRUE;
        case ID_FORM_ABOUT:
            ShowFormAbout(this);
            *result = 0;
            return TRUE;
        }
    }
    return CStackedFormView::OnWndMsg(message, wParam, lParam, result);
}

namespace {

constexpr DWORD kToolBarStyle = 0x50402808;

// Places a length inside a span. With start 10, extent 100 and size 40 the result is 10 for
// alignment 0, 10 + 60 / 2 = 40 for 1, and 70 for 2. A size larger than the extent gives a start
// before the span for 1 and 2.
int alignedStart(int start, int extent, int size, int alignment)
{
    switch (alignment) {
    case 0:
        return start;
    case 1:
        return start + (extent - size) / 2;
    case 2:
        return start + extent - size;
    default:
        return 0;
    }
}

} // namespace

BOOL CreateToolBarAtPlaceholder(CToolBar& bar, CWnd* parent, UINT placeholderId, UINT resourceId, int horizontal,
                                int vertical)
{
    CWnd* placeholder = parent ? parent->GetDlgItem(static_cast<int>(placeholderId)) : nullptr;
    // The bar takes over the placeholder's id, so code that looks the control up by id finds the
    // bar once the placeholder is gone.
    if (!placeholder || !bar.Create(parent, kToolBarStyle, placeholderId))
        return FALSE;
    if (!bar.LoadToolBar(resourceId)) {
        bar.DestroyWindow();
        return FALSE;
    }
    bar.SetBarStyle((bar.GetBarStyle() & ~(CBRS_BORDER_ANY | CBRS_GRIPPER)) | CBRS_TOOLTIPS | CBRS_FLYBY);
    SIZE size = bar.CalcFixedLayout(FALSE, TRUE);
    RECT r;
    // The rectangle has to be read, and turned from screen into client coordinates, before the
    // placeholder is destroyed, since the bar's position is worked out from it.
    placeholder->GetWindowRect(&r);
    parent->ScreenToClient(&r);
    placeholder->DestroyWindow();
    int x = alignedStart(r.left, RectWidth(r), size.cx, horizontal);
    int y = alignedStart(r.top, RectHeight(r), size.cy, vertical);
    bar.SetWindowPos(nullptr, x, y, size.cx, size.cy, SWP_NOACTIVATE);
    bar.SetOwner(parent);
    return TRUE;
}
