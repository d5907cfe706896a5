/*
 * Keeps the look settings in one shared instance and answers colour, brush and font queries from
 * them. The constructor gives the toolkit callbacks for tool bars, popup menus and list headers;
 * these go through GetInstance at each call, so a changed setting shows at the next drawing.
 * Brushes and caption fonts are made on demand and stay owned by the manager.
 */
#include "vrx/VRXVisualManager.h"

#include "platform/ui/ListHeaderLook.h"
#include "platform/ui/PopupMenuLook.h"
#include "platform/ui/SysColors.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/Window.h"
#include "vrx/VRXFontTool.h"
#include "vrx/VRXWinAppBase.h"

using namespace Gdiplus;

CVRXVisualManager::CVRXVisualManager()
{
    SetToolBarBackgroundFill([](HDC hdc, const RECT& rect) { GetInstance().OnFillBarBackground(hdc, rect); });
    SetPopupMenuColours([](COLORREF& top, COLORREF& bottom) { return GetInstance().GetPopupMenuColors(top, bottom); });
    SetListHeaderLook([] { return GetInstance().m_headerColor != NotSet; },
                      [](HDC hdc, const RECT& rect, bool pressed, bool highlighted) {
                          GetInstance().OnFillHeaderCtrlBackground(hdc, rect);
                          GetInstance().OnDrawHeaderCtrlBorder(hdc, rect, pressed, highlighted);
                      });
}

CVRXVisualManager::~CVRXVisualManager()
{
    if (m_taskGroupImages)
        ImageList_Destroy(m_taskGroupImages);
}

// A changed colour deletes the old brush, so callers must neither delete the handle nor keep it
// across a colour change.
HBRUSH CVRXVisualManager::CachedBrush::For(COLORREF c)
{
    if (brush && colour == c)
        return brush;
    DeleteObject(brush);
    colour = c;
    brush = CreateSolidBrush(c);
    return brush;
}

CVRXVisualManager::CachedBrush::~CachedBrush()
{
    DeleteObject(brush);
}

CVRXVisualManager& CVRXVisualManager::GetInstance()
{
    static CVRXVisualManager instance;
    return instance;
}

// With NotSet as colour1 both ends take colour2, which makes the background one plain colour.
void CVRXVisualManager::SetTaskPaneBackgroundColors(COLORREF colour1, COLORREF colour2)
{
    m_taskPaneBk2 = colour2;
    m_taskPaneBk1 = colour1 == NotSet ? colour2 : colour1;
}

void CVRXVisualManager::SetTasksGroupCaptionColors(COLORREF normal2, COLORREF special2, COLORREF normal1,
                                                   COLORREF special1)
{
    m_normalGroup2 = normal2;
    m_specialGroup2 = special2;
    m_normalGroup1 = normal1 == NotSet ? normal2 : normal1;
    m_specialGroup1 = special1 == NotSet ? special2 : special1;
}

void CVRXVisualManager::SetTasksGroupInteriorColors(COLORREF colour2, COLORREF colour1)
{
    m_groupInterior2 = colour2;
    m_groupInterior1 = colour1 == NotSet ? colour2 : colour1;
}

namespace {

// Overwrites the setting itself: the first query fixes the system colour, and later queries return
// that value even if the system colour has changed since.
COLORREF substitute(COLORREF& setting, COLORREF replacement)
{
    if (setting == CVRXVisualManager::SysColor)
        setting = replacement;
    return setting;
}

} // namespace

COLORREF CVRXVisualManager::GetProgressBarColor()
{
    return substitute(m_progressBar, GetSysColor(COLOR_HIGHLIGHT));
}

COLORREF CVRXVisualManager::GetProgressBkColor()
{
    return substitute(m_progressBk, GetSysColor(COLOR_WINDOW));
}

COLORREF CVRXVisualManager::GetProgressTextColor()
{
    // The default text colour is the bar's background, which this call settles first if it is
    // still SysColor.
    return substitute(m_progressText, GetProgressBkColor());
}

// Disabled wins over read-only, and a handle that is no window counts as normal. The result
// indexes the edit colours and brushes, so it must stay within 0 to 2.
int CVRXVisualManager::GetEditState(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return 0;
    DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
    if (style & WS_DISABLED)
        return 1;
    return (style & ES_READONLY) ? 2 : 0;
}

COLORREF CVRXVisualManager::GetEditBkColor(HWND hwnd)
{
    int state = GetEditState(hwnd);
    return substitute(m_editBk[state], GetSysColor(state == 0 ? COLOR_WINDOW : COLOR_BTNFACE));
}

COLORREF CVRXVisualManager::GetEditTextColor(HWND hwnd)
{
    int state = GetEditState(hwnd);
    return substitute(m_editText[state], GetSysColor(state == 1 ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
}

HBRUSH CVRXVisualManager::GetEditBkBrush(HWND hwnd)
{
    COLORREF colour = GetEditBkColor(hwnd);
    // Each state has its own slot, so edits in different states do not keep replacing one
    // another's brush.
    return m_editBkBrush[GetEditState(hwnd)].For(colour);
}

COLORREF CVRXVisualManager::GetDialogBkColor() const
{
    COLORREF c = m_background.GetBackgroundColor();
    // The system colour is not stored here, unlike for the edits, so GetDialogBkBrush follows a
    // change of it with a new brush.
    return c == NotSet ? GetSysColor(COLOR_BTNFACE) : c;
}

HBRUSH CVRXVisualManager::GetDialogBkBrush()
{
    return m_dialogBkBrush.For(GetDialogBkColor());
}

bool CVRXVisualManager::DrawDialogBorder(Graphics* graphics, const Rect& rect, bool frame, const RECT& client)
{
    const BorderSettings& b = m_border[frame ? 1 : 0];
    if (graphics && b.lines) {
        Pen pen(Color(ArgbFromColorref(b.colour)), 1.0f);
        if (frame || b.ownSizingBorder) {
            int inner = frame ? 0 : 1;
            // Draws side lines only. With width 3 and a right edge of 100 they stand at x 97 to 99
            // on the right; on the left at 1 to 3 for a frame, 0 to 2 for a dialog.
            for (int n = b.width; n >= 1; --n) {
                graphics->DrawLine(&pen, rect.GetRight() - n, 0, rect.GetRight() - n, rect.GetBottom());
                graphics->DrawLine(&pen, n - inner, 0, n - inner, rect.GetBottom());
            }
        } else {
            int W = RectWidth(client);
            int H = RectHeight(client);
            // Works in client coordinates and leaves the top open. A client 200 wide with width 2
            // gets lines at x 198 and 199, at 1 and 0, and two along the bottom.
            for (int k = 0; k < b.width; ++k) {
                graphics->DrawLine(&pen, W - b.width + k, 0, W - b.width + k, H);
                graphics->DrawLine(&pen, b.width - 1 - k, 0, b.width - 1 - k, H);
                graphics->DrawLine(&pen, 0, H - b.width + k, W, H - b.width + k);
            }
        }
    }
    // The hook runs even when no line was drawn, and may get a null graphics; its answer becomes
    // the result.
    return m_bkEndHook ? m_bkEndHook(m_hookContext, graphics, rect) : true;
}

CFont* CVRXVisualManager::GetCaptionFont(bool frame)
{
    std::unique_ptr<CFont>& slot = m_captionFont[frame ? 1 : 0];
    auto* app = dynamic_cast<CVRXWinAppBase*>(AfxGetApp());
    CFont* font = nullptr;
    // A font is made only for an empty slot. After a failure the slot stays empty, so the next
    // call tries again.
    if (!slot && app && SUCCEEDED(CVRXFontTool::CreateFont(app->m_DefaultFont, &font, 12, FW_BOLD, 0)))
        slot.reset(font);
    else
        delete font;
    return slot.get();
}
