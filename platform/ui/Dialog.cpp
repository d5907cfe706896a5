#include "platform/ui/Dialog.h"

#include "platform/ui/DialogManager.h"
#include "platform/ui/ModalDialogs.h"
#include "platform/ui/SysColors.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

namespace {

std::map<UINT, DialogTemplate>& templates()
{
    static std::map<UINT, DialogTemplate> map;
    return map;
}

// A modal dialog from the start of DoModal; ended: cancelled from outside,
// perhaps before its loop began.
struct ModalEntry {
    CDialog* dialog;
    bool ended;
    bool looping;
};

std::vector<ModalEntry>& modalDialogs()
{
    static std::vector<ModalEntry> running;
    return running;
}

ModalEntry* entryOf(const CDialog* dialog)
{
    for (ModalEntry& entry : modalDialogs())
        if (entry.dialog == dialog)
            return &entry;
    return nullptr;
}

LONG mulDiv(LONG a, LONG b, LONG c)
{
    long long p = static_cast<long long>(a) * b;
    return static_cast<LONG>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

// The button Enter presses: a skin makes it owner-drawn, so it is known
// by its template (0: none).
LRESULT defaultButtonOf(UINT templateId)
{
    const DialogTemplate* t = FindDialogTemplate(templateId);
    if (!t)
        return 0;
    for (const DialogItemTemplate& item : t->items)
        if (std::string_view(item.className) == "Button" && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return MAKELPARAM(static_cast<WORD>(item.id), DC_HASDEFID);
    return 0;
}

} // namespace

void RegisterDialogTemplate(DialogTemplate dialog)
{
    UINT id = dialog.id;
    templates().insert_or_assign(id, std::move(dialog));
}

const DialogTemplate* FindDialogTemplate(UINT id)
{
    auto it = templates().find(id);
    return it == templates().end() ? nullptr : &it->second;
}

RECT DialogUnitsToPixels(const RECT& u, SIZE base)
{
    return RECT{mulDiv(u.left, base.cx, 4), mulDiv(u.top, base.cy, 8), mulDiv(u.right, base.cx, 4),
                mulDiv(u.bottom, base.cy, 8)};
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    if (templateId)
        m_nIDTemplate = templateId;
    if (parent)
        m_pParentWnd = parent;
    const DialogTemplate* t = FindDialogTemplate(m_nIDTemplate);
    if (!t)
        return FALSE;
    SIZE base = GetDialogBaseUnits();
    RECT r = DialogUnitsToPixels(RECT{t->x, t->y, t->x + t->cx, t->y + t->cy}, base);
    if (!(t->style & WS_CHILD)) {
        RECT area{0, 0, 1024, 768};
        GetWorkArea(&area);
        OffsetRect(&r, area.left + (RectWidth(area) - RectWidth(r)) / 2 - r.left,
                   area.top + (RectHeight(area) - RectHeight(r)) / 2 - r.top);
    }
    if (!CreateEx(t->exStyle, "#32770", t->caption, t->style & ~WS_VISIBLE, r, m_pParentWnd, 0))
        return FALSE;
    for (const DialogItemTemplate& item : t->items) {
        RECT ir = DialogUnitsToPixels(RECT{item.x, item.y, item.x + item.cx, item.y + item.cy}, base);
        ::CreateWindowEx(item.exStyle, item.className, item.text, item.style | WS_CHILD | WS_VISIBLE, ir.left,
                         ir.top, RectWidth(ir), RectHeight(ir), m_hWnd, item.id, nullptr);
    }
    SendMessage(WM_INITDIALOG, 0, 0);
    if (t->style & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

INT_PTR CDialog::DoModal()
{
    if (ui::ModalDialogsRefused())
        return IDCANCEL;
    modalDialogs().push_back({this, false, false});
    const auto leave = [this] { std::erase_if(modalDialogs(), [this](const ModalEntry& e) { return e.dialog == this; }); };
    if (!Create()) {
        leave();
        return -1;
    }
    WindowPeer* peer = GetWindowPeer(m_hWnd);
    m_modal = true;
    m_result = -1;
    // Entries move when dialogs nest: the entry is looked up each time.
    const bool ended = entryOf(this)->ended;
    if (!ended)
        entryOf(this)->looping = true;
    const bool ran = ended || (peer && peer->RunModal());
    leave();
    m_modal = false;
    DestroyWindow();
    // The dialog this one ran in was ended meanwhile: its loop is the
    // innermost again, so it can end now.
    if (!modalDialogs().empty() && modalDialogs().back().ended && modalDialogs().back().looping)
        modalDialogs().back().dialog->EndDialog(IDCANCEL);
    return ended ? IDCANCEL : ran ? m_result : -1;
}

namespace ui {

std::size_t ModalDialogDepth()
{
    return modalDialogs().size();
}

bool ModalDialogCancelled(std::size_t depth)
{
    return depth > 0 && depth <= modalDialogs().size() && modalDialogs()[depth - 1].ended;
}

void CancelModalDialogsAbove(std::size_t depth)
{
    // A dialog whose loop has not begun yet ends as soon as it would begin.
    // Only the innermost loop can be left now (the toolkit quits the
    // innermost one whichever is asked): each outer dialog ends once the
    // one inside it has returned.
    CDialog* innermost = nullptr;
    for (std::size_t i = modalDialogs().size(); i > depth; --i) {
        modalDialogs()[i - 1].ended = true;
        if (modalDialogs()[i - 1].looping && !innermost)
            innermost = modalDialogs()[i - 1].dialog;
    }
    if (innermost)
        innermost->EndDialog(IDCANCEL);
}

} // namespace ui

void CDialog::EndDialog(int result)
{
    m_result = result;
    if (m_modal) {
        if (WindowPeer* peer = GetWindowPeer(m_hWnd))
            peer->EndModal();
    } else {
        DestroyWindow();
    }
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_INITDIALOG:
        *result = OnInitDialog();
        return TRUE;
    case WM_COMMAND:
        if (lParam && HIWORD(static_cast<DWORD>(wParam)) != BN_CLICKED)
            break;
        if (LOWORD(static_cast<DWORD>(wParam)) == IDOK) {
            OnOK();
            return TRUE;
        }
        if (LOWORD(static_cast<DWORD>(wParam)) == IDCANCEL) {
            OnCancel();
            return TRUE;
        }
        break;
    case WM_CLOSE:
        OnCancel();
        return TRUE;
    case DM_GETDEFID:
        *result = defaultButtonOf(m_nIDTemplate);
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}
