/*
 * Holds one node of the property tree: its value, its sub-items and, while editing, the child
 * window over its value cell. The owning list assigns the row rectangle and indent; the cell
 * rectangles, drawing and editing are derived from them, so an item without a laid-out row neither
 * repaints nor opens an editor. OnEdit creates either a drop-down list or a text edit, and
 * OnEndEdit reads it, destroys it and then stores the result. Changes made by the user are
 * reported to the list, while SetValue only stores and repaints.
 */
#include "platform/ui/BCGProp.h"

#include "platform/ui/BCGInPlaceEdit.h"
#include "platform/ui/BCGPropList.h"
#include "platform/ui/Brush.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/SysColors.h"

#include <algorithm>
#include <cctype>

namespace {
constexpr int kTextInset = 3;
constexpr int kDropHeight = 200;
}

CBCGProp::CBCGProp(const std::string& name, const std::string& value, const std::string& description, DWORD_PTR data,
                   const char* editMask, const char* editTemplate)
    : m_name(name), m_value(value), m_description(description), m_data(data), m_editMask(editMask ? editMask : ""),
      m_editTemplate(editTemplate ? editTemplate : "")
{
}

CBCGProp::CBCGProp(const std::string& groupName, DWORD_PTR data, BOOL /*isValueList*/)
    : m_name(groupName), m_data(data), m_group(true)
{
}

CBCGProp::~CBCGProp() = default;

// Ownership passes in either case: a refused item is deleted here, so the caller must not touch
// the pointer after FALSE. The new row has no rectangle until the list is laid out again.
BOOL CBCGProp::AddSubItem(CBCGProp* item)
{
    if (!m_group || !item) {
        delete item;
        return FALSE;
    }
    item->m_parent = this;
    item->SetOwnerList(m_pWndList);
    m_subItems.emplace_back(item);
    return TRUE;
}

CBCGProp* CBCGProp::GetSubItem(int index) const
{
    return index >= 0 && index < GetSubItemsCount() ? m_subItems[std::size_t(index)].get() : nullptr;
}

// Recurses because a group may be filled before it joins a list; its items then still hold a null
// list pointer.
void CBCGProp::SetOwnerList(CBCGPropList* list)
{
    m_pWndList = list;
    for (auto& item : m_subItems)
        item->SetOwnerList(list);
}

void CBCGProp::Expand(BOOL expand)
{
    m_expanded = expand != FALSE;
    if (m_pWndList && m_pWndList->IsWindow()) {
        m_pWndList->AdjustLayout();
        m_pWndList->Invalidate();
    }
}

// Neither checks the mask nor notifies the list, so callers must pass a value that suits the item.
void CBCGProp::SetValue(const std::string& value)
{
    m_value = value;
    Redraw();
}

// Mask and text are compared position by position, with characters other than D standing for
// themselves. With the mask "DD:DD", "12:30" fits, "1:30" fails on length and "12-30" fails at the
// third character. Empty text passes, so a value can be cleared.
bool CBCGProp::FitsMask(const std::string& text) const
{
    if (m_editMask.empty() || text.empty())
        return true;
    if (text.size() != m_editMask.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast matters: isdigit is undefined for negative char values.
        bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (m_editMask[i] == 'D' ? !digit : text[i] != m_editMask[i])
            return false;
    }
    return true;
}

// The cell starts after the indent and one square for the expand box. With rows 20 high, an item
// at level 1 has its name from 40 to 220, while a group's name runs to the end of the row.
RECT CBCGProp::GetNameRect() const
{
    RECT r = m_Rect;
    // An item that has never been laid out may have no list yet, so this return must come before
    // the list is used.
    if (r.bottom <= r.top)
        return r;
    r.left += m_indent + m_pWndList->GetRowHeight();
    if (!m_group)
        r.right = std::max(r.left, LONG(CBCGPropList::kNameColumnWidth));
    return r;
}

RECT CBCGProp::GetValueRect() const
{
    RECT r = m_Rect;
    if (m_group || r.bottom <= r.top)
        return RECT{};
    r.left = CBCGPropList::kNameColumnWidth + 1;
    return r;
}

void CBCGProp::Redraw()
{
    if (m_pWndList && m_pWndList->IsWindow() && m_Rect.bottom > m_Rect.top)
        m_pWndList->InvalidateRect(&m_Rect, FALSE);
}

// Selection wins over the disabled state in the name cell; the value cell never takes the
// highlight colour.
COLORREF CBCGProp::TextColour(bool nameCell) const
{
    if (nameCell && m_pWndList && m_pWndList->GetCurSel() == this)
        return GetSysColor(COLOR_HIGHLIGHTTEXT);
    return GetSysColor(m_enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
}

void CBCGProp::OnDrawName(HDC hdc, RECT rect)
{
    rect.left += kTextInset;
    SetTextColor(hdc, TextColour(true));
    SetBkMode(hdc, TRANSPARENT);
    DrawText(hdc, m_name, &rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void CBCGProp::OnDrawValue(HDC hdc, RECT rect)
{
    rect.left += kTextInset;
    SetTextColor(hdc, TextColour(false));
    SetBkMode(hdc, TRANSPARENT);
    // The template stands in for an empty value on screen only; m_value stays empty.
    DrawText(hdc, m_value.empty() ? m_editTemplate : m_value, &rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void CBCGProp::OnClickName(POINT /*point*/) {}

void CBCGProp::OnRClickName(POINT /*point*/) {}

BOOL CBCGProp::OnDblClick(POINT /*point*/)
{
    if (m_group) {
        Expand(!m_expanded);
        return TRUE;
    }
    if (!m_enabled || m_allowEdit || m_options.empty())
        return FALSE;
    auto at = std::find(m_options.begin(), m_options.end(), m_value);
    // Steps to the next option and wraps round: with A, B, C the value C becomes A. A value that
    // is not among the options also goes to the first one.
    m_value = at == m_options.end() || at + 1 == m_options.end() ? m_options.front() : *(at + 1);
    Redraw();
    m_pWndList->OnPropertyChanged(this);
    return TRUE;
}

BOOL CBCGProp::OnEdit(const POINT* /*point*/)
{
    RECT cell = GetValueRect();
    if (m_group || !m_enabled || !m_pWndList || cell.right <= cell.left)
        return FALSE;
    if (!m_allowEdit && m_options.empty())
        return FALSE;
    if (!m_allowEdit) {
        auto combo = std::make_unique<CWnd>();
        RECT drop = cell;
        // The height given to a drop-down combo box includes its opened list, so the cell's own
        // height would leave no room for the options.
        drop.bottom = drop.top + kDropHeight;
        if (!combo->Create("ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, drop, m_pWndList, 0))
            return FALSE;
        combo->SetFont(m_pWndList->GetFont(), FALSE);
        for (const std::string& option : m_options)
            combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(option.c_str()));
        auto at = std::find(m_options.begin(), m_options.end(), m_value);
        // An index of -1 leaves the combo without a selection when the value is not one of the
        // options.
        combo->SendMessage(CB_SETCURSEL, at == m_options.end() ? WPARAM(-1) : WPARAM(at - m_options.begin()));
        m_inPlace = std::move(combo);
    } else {
        auto edit = std::make_unique<CBCGInPlaceEdit>();
        if (!edit->Create(m_pWndList, cell, m_value, static_cast<int>(m_editMask.size())))
            return FALSE;
        m_inPlace = std::move(edit);
    }
    // IsInPlaceEditing tests this pointer, so it is set only after the control was created
    // successfully.
    m_pWndInPlace = m_inPlace.get();
    return TRUE;
}

std::string CBCGProp::EditedText() const
{
    if (m_allowEdit)
        return m_inPlace->GetWindowText();
    LRESULT index = m_inPlace->SendMessage(CB_GETCURSEL);
    // Without a selection the current value is returned, which OnEndEdit then treats as no change.
    return index >= 0 && std::size_t(index) < m_options.size() ? m_options[std::size_t(index)] : m_value;
}

BOOL CBCGProp::OnEndEdit(BOOL update)
{
    if (!m_inPlace)
        return FALSE;
    // The text has to be read while the window still exists. The pointer is cleared before
    // DestroyWindow, so a nested EndEditItem during destruction finds no edit in progress.
    std::string text = EditedText();
    m_pWndInPlace = nullptr;
    m_inPlace->DestroyWindow();
    m_inPlace.reset();
    // Text that breaks the mask is dropped and the old value stays. The list hears only of a real
    // change, and by then the edit window is gone.
    if (update && text != m_value && FitsMask(text)) {
        m_value = text;
        m_pWndList->OnPropertyChanged(this);
    }
    Redraw();
    return TRUE;
}
